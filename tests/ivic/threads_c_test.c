/* One session used from several threads: a second thread reaches the same
   driver, LockSession holds other threads off, and closing wakes a waiter. */
#include <stdatomic.h>
#include <stddef.h>

#include "c_test_support.h"

/* Shared by the test and one worker thread. The atomic done flag lets the test check the worker's
   progress while it runs. */
typedef struct {
  ViSession vi;
  ViStatus status;
  ViReal64 real;
  ViChar text[256];
  atomic_int done;
} shared_call;

/* Runs on a second thread. It reads two attributes and turns range checking off. It then makes a
   write that the test expects to fail as read-only, leaving that error on the session. */
static void use_the_session(void* raw) {
  shared_call* call = raw;
  ViBoolean simulate = 0;
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(call->vi, "", VQQUOBEL_ATTR_SIMULATE, &simulate), 0);
  CT_CHECK(simulate == VI_TRUE);
  CT_CHECK_STATUS(
      vqQuobel_GetAttributeViString(call->vi, "", VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR, sizeof call->text, call->text),
      0);
  call->status = vqQuobel_SetAttributeViBoolean(call->vi, "", VQQUOBEL_ATTR_RANGE_CHECK, VI_FALSE);
  /* A failure on this thread is the session's error, seen by every thread. */
  vqQuobel_SetAttributeViString(call->vi, "", VQQUOBEL_ATTR_DRIVER_SETUP, "x");
}

/* The test thread sees the worker's range-check change and the error it left, which shows that
   both threads share one driver and one error. */
static void second_thread_reaches_the_same_driver(void) {
  shared_call call = {0};
  ViBoolean range_check = VI_TRUE;
  call.vi = ct_open_simulated();
  ct_run_on_thread(use_the_session, &call);
  CT_CHECK_STATUS(call.status, 0);
  CT_CHECK_TEXT(call.text, "TCPIP::192.168.1.50::5025::SOCKET");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(call.vi, "", VQQUOBEL_ATTR_RANGE_CHECK, &range_check), 0);
  CT_CHECK(range_check == VI_FALSE);
  CT_CHECK_ERROR(call.vi, VQQUOBEL_ERROR_ATTR_NOT_WRITABLE, "Attribute is read-only.");
  vqQuobel_close(call.vi);
}

/* Sets done only after the read returns, so done staying 0 means the worker is still held off. */
static void read_behind_the_lock(void* raw) {
  shared_call* call = raw;
  call->status = vqQuobel_GetAttributeViReal64(call->vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &call->real);
  atomic_store(&call->done, 1);
}

/* The worker starts while the lock is held, and ct_pause gives it time to reach its read. The
   holder then writes 12.5, and the worker reads 12.5 after the unlock, which shows its read ran
   only once the holder was finished. */
static void lock_session_holds_off_another_thread(void) {
  shared_call call = {0};
  ViBoolean has_lock = VI_FALSE;
  ViBoolean cache = VI_FALSE;
  ct_thread* other;
  call.vi = ct_open_simulated();
  CT_CHECK_STATUS(vqQuobel_LockSession(call.vi, &has_lock), 0);
  CT_CHECK(has_lock == VI_TRUE);
  other = ct_start(read_behind_the_lock, &call);
  ct_pause();
  CT_CHECK(atomic_load(&call.done) == 0);
  /* The holder itself goes on calling the session. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViReal64(call.vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 12.5), 0);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(call.vi, "", VQQUOBEL_ATTR_CACHE, &cache), 0);
  CT_CHECK(atomic_load(&call.done) == 0);
  CT_CHECK_STATUS(vqQuobel_UnlockSession(call.vi, &has_lock), 0);
  CT_CHECK(has_lock == VI_FALSE);
  ct_join(other);
  CT_CHECK(atomic_load(&call.done) == 1);
  CT_CHECK_STATUS(call.status, 0);
  CT_CHECK(call.real == 12.5);
  vqQuobel_close(call.vi);
}

static void reset_behind_the_lock(void* raw) {
  shared_call* call = raw;
  call->status = vqQuobel_reset(call->vi);
  atomic_store(&call->done, 1);
}

/* Closing the session while a worker waits for the lock wakes the worker with an invalid-handle
   status. An unlock after the close finds no session either. */
static void closing_wakes_a_thread_waiting_for_the_session(void) {
  shared_call call = {0};
  ct_thread* other;
  call.vi = ct_open_simulated();
  CT_CHECK_STATUS(vqQuobel_LockSession(call.vi, NULL), 0);
  other = ct_start(reset_behind_the_lock, &call);
  ct_pause();
  CT_CHECK_STATUS(vqQuobel_close(call.vi), 0);
  ct_join(other);
  CT_CHECK_STATUS(call.status, VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
  CT_CHECK_STATUS(vqQuobel_UnlockSession(call.vi, NULL), VQQUOBEL_ERROR_INVALID_SESSION_HANDLE);
}

void ct_threads_tests(void) {
  second_thread_reaches_the_same_driver();
  lock_session_holds_off_another_thread();
  closing_wakes_a_thread_waiting_for_the_session();
}
