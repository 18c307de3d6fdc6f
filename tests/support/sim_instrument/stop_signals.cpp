/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag that only PollUntil lets in. InstallStopSignals
 * blocks them and keeps a mask that unblocks them, and ppoll applies that mask only while it
 * waits.
 */
#include "stop_signals.h"

#include <signal.h>

#include <csignal>
#include <ctime>

namespace {

volatile std::sig_atomic_t g_stop_requested = 0;
sigset_t g_wait_mask;  // the mask in force while waiting: stop signals let through

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnStopSignal(int) { g_stop_requested = 1; }

}  // namespace

void InstallStopSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);

  sigset_t blocked;
  sigemptyset(&blocked);
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  for (int signal_number : kStopSignals) {
    sigaddset(&blocked, signal_number);
    sigaction(signal_number, &stop, nullptr);
  }
  sigprocmask(SIG_BLOCK, &blocked, &g_wait_mask);
  // The earlier mask minus the stop signals, so ppoll keeps the caller's other blocked signals
  // blocked.
  for (int signal_number : kStopSignals) sigdelset(&g_wait_mask, signal_number);
}

bool StopRequested() { return g_stop_requested != 0; }

int PollUntil(pollfd* fds, nfds_t count, int timeout_ms) {
  // A signal that arrived before this call is seen here. One arriving later stays pending until
  // ppoll's mask lets it end the wait with EINTR.
  if (StopRequested()) return -1;
  // 1500 ms becomes {1 s, 500000000 ns}.
  timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
  return ppoll(fds, count, timeout_ms < 0 ? nullptr : &timeout, &g_wait_mask);
}
