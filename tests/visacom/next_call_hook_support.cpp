/*
 * Defines send and poll so each call first runs the calling thread's armed action, if one is set,
 * and then forwards to the next definition, found through dlsym(RTLD_NEXT). The armed pointer is
 * thread_local, so a hook armed on one thread never fires on another. A newer hook on the same
 * thread replaces the older one.
 */
#include "next_call_hook_support.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

namespace {

thread_local CBeforeNextSendOrPoll* armed = nullptr;

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

CBeforeNextSendOrPoll::CBeforeNextSendOrPoll(std::function<void()> action) : action_(std::move(action)) {
  armed = this;
}

CBeforeNextSendOrPoll::~CBeforeNextSendOrPoll() {
  // The pointer is cleared only if it is still this hook, so a newer hook on the thread stays
  // armed.
  if (armed == this) armed = nullptr;
}

void CBeforeNextSendOrPoll::BeforeCall() {
  CBeforeNextSendOrPoll* const hook = armed;
  if (!hook) return;
  // Disarmed first: the action may send or wait itself.
  armed = nullptr;
  // errno is saved around the action, so the forwarded call starts with the value its caller left.
  const int error = errno;
  hook->action_();
  hook->ran_.store(true);
  errno = error;
}

// Seen by the component's library, which calls send and poll, ahead of the C library's.
extern "C" __attribute__((visibility("default"))) ssize_t send(int fd, const void* data, size_t size, int flags) {
  using SendFn = ssize_t (*)(int, const void*, size_t, int);
  // The next definition is resolved once, on the first call.
  static const auto next = Next<SendFn>("send");
  CBeforeNextSendOrPoll::BeforeCall();
  return next(fd, data, size, flags);
}

extern "C" __attribute__((visibility("default"))) int poll(pollfd* entries, nfds_t count, int timeout_ms) {
  using PollFn = int (*)(pollfd*, nfds_t, int);
  static const auto next = Next<PollFn>("poll");
  CBeforeNextSendOrPoll::BeforeCall();
  return next(entries, count, timeout_ms);
}
