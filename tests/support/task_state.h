// The scheduler state of a task as the kernel reports it, for tests that wait
// until a thread or a process is asleep instead of guessing a time.
#pragma once

#include <sys/types.h>

// 'R' running, 'S' asleep, 'D' asleep uninterruptibly ..., or 0 once the task
// is gone. A thread of this process is a task, and so is another process.
char TaskState(pid_t task);
