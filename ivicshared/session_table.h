// The process's IVI-C sessions by handle. A session stays alive while any
// caller still holds it, so disposing of it never pulls its lock or its error
// from under a thread that is using them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ivicshared/disposable_lock.h"

// The error kept for a session or a thread: status 0 and empty text for none.
struct CSessionError {
  int32_t status = 0;
  std::string text;
};

struct CIviSession {
  CDisposableLock lock;
  std::atomic<bool> disposed{false};
  std::atomic<uint32_t> data{0};
  std::mutex error_mutex;  // guards error
  CSessionError error;
};

namespace detail {

// The session a thread found last, by handle (see CSessionTable::Find).
struct CLastFound {
  uint32_t handle;
  CIviSession* session;
};
// Read on every lookup, so reached without a call: constant-initialised (no
// guard) and initial-exec (no trip through the dynamic linker). It is a few
// bytes, well within the static TLS reserve that even a library loaded later
// by dlopen may use.
extern thread_local constinit CLastFound last_found [[gnu::tls_model("initial-exec")]];

}  // namespace detail

class CSessionTable {
 public:
  static CSessionTable& Instance();

  // Adds a session under a handle never given out before; false when the
  // handles are used up.
  bool Add(uint32_t* handle);
  // The session of `handle`, or null when there is none. The session stays
  // valid for the calling thread until its next Find. Every call of an IVI-C
  // function looks its session up several times, so each thread keeps the
  // last session it found and checks only that it has not been disposed.
  static CIviSession* Find(uint32_t handle) {
    const detail::CLastFound last = detail::last_found;
    if (last.session && last.handle == handle && !last.session->disposed.load(std::memory_order_acquire)) {
      return last.session;
    }
    return FindMissed(handle);
  }
  // Removes the session, marks it disposed and returns it; null when there is none.
  std::shared_ptr<CIviSession> Remove(uint32_t handle);

 private:
  static CIviSession* FindMissed(uint32_t handle);
  std::shared_ptr<CIviSession> Lookup(uint32_t handle);

  std::mutex mutex_;
  std::unordered_map<uint32_t, std::shared_ptr<CIviSession>> sessions_;
  uint32_t last_handle_ = 0;
};
