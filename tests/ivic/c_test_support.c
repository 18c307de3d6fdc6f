/* Keeps the failure count and the current table row that every check macro reports through,
   compares statuses, texts and a session's stored error, opens a simulated session, and runs
   functions on POSIX threads. Checks never stop the run: ct_fail prints the file and line, adds
   the row's line when ct_row is set, and counts, and c_test_main turns a nonzero ct_failures into
   exit status 1. ct_start and ct_join must be paired, since ct_join frees the handle that ct_start
   allocated. */
#define _POSIX_C_SOURCE 200809L

#include "c_test_support.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

int ct_failures = 0;
int ct_row = 0;

void ct_fail(const char* file, int line, const char* what) {
  ++ct_failures;
  if (ct_row != 0) {
    fprintf(stderr, "%s:%d: (row at line %d) check failed: %s\n", file, line, ct_row, what);
  } else {
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  }
}

void ct_check_status(ViStatus got, ViStatus want, const char* expr, const char* file, int line) {
  char what[512];
  if (got == want) return;
  /* The casts print statuses as eight hex digits, so negative error codes appear in their unsigned
     form. */
  snprintf(what, sizeof what, "%s is 0x%08X, expected 0x%08X", expr, (unsigned)got, (unsigned)want);
  ct_fail(file, line, what);
}

void ct_check_text(const char* got, const char* want, const char* expr, const char* file, int line) {
  char what[1024];
  if (strcmp(got, want) == 0) return;
  snprintf(what, sizeof what, "%s is \"%s\", expected \"%s\"", expr, got, want);
  ct_fail(file, line, what);
}

/* Makes three checks: that GetError itself succeeds, that the stored status matches, and that the
   text matches. */
void ct_check_error(ViSession vi, ViStatus status, const char* text, const char* file, int line) {
  ViStatus got = 0;
  ViChar description[512] = "";
  ct_check_status(vqQuobel_GetError(vi, &got, sizeof description, description), 0, "GetError", file, line);
  ct_check_status(got, status, "the error's status", file, line);
  ct_check_text(description, text, "the error's text", file, line);
}

ViSession ct_open_simulated(void) {
  ViSession vi = 0;
  CT_CHECK_STATUS(
      vqQuobel_InitWithOptions("TCPIP::192.168.1.50::5025::SOCKET", VI_FALSE, VI_FALSE, "Simulate=true", &vi), 0);
  return vi;
}

struct ct_thread {
  pthread_t id;
  void (*fn)(void*);
  void* arg;
};

static void* ct_thread_main(void* raw) {
  ct_thread* thread = raw;
  thread->fn(thread->arg);
  return NULL;
}

ct_thread* ct_start(void (*fn)(void*), void* arg) {
  /* Allocation or thread-creation failure aborts the program, since the check that needs the
     thread could not run. */
  ct_thread* thread = malloc(sizeof *thread);
  if (!thread) abort();
  thread->fn = fn;
  thread->arg = arg;
  if (pthread_create(&thread->id, NULL, ct_thread_main, thread) != 0) abort();
  return thread;
}

void ct_join(ct_thread* thread) {
  pthread_join(thread->id, NULL);
  free(thread);
}

/* Combines start and join, so the caller blocks until fn returns. */
void ct_run_on_thread(void (*fn)(void*), void* arg) { ct_join(ct_start(fn, arg)); }

void ct_pause(void) {
  /* 50 milliseconds, long enough for started threads to reach a lock held by the caller. */
  const struct timespec pause = {0, 50 * 1000 * 1000};
  nanosleep(&pause, NULL);
}
