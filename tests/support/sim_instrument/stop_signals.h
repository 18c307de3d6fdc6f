// The simulated instrument ends on SIGTERM, SIGINT or SIGHUP. The signals stay
// blocked except while the program waits in PollUntil, so a stop request is
// seen between two steps, never in the middle of one.
#pragma once

#include <poll.h>

// Blocks the stop signals, installs their handler and ignores SIGPIPE (a peer
// that leaves shows as a failed write).
void InstallStopSignals();

bool StopRequested();

// poll() that a stop signal interrupts: the number of ready descriptors, 0 on
// timeout, -1 when interrupted or failed. timeout_ms < 0 waits without limit.
int PollUntil(pollfd* fds, nfds_t count, int timeout_ms);
