// The nine functions of the session library. Each runs inside one frame that
// turns any exception into a status, so none crosses the C boundary.
#include "ivicshared/ivi_session.h"

#include <cstring>
#include <new>
#include <string_view>

#include "ivicshared/session_table.h"

namespace {

// The error of session 0 belongs to the calling thread; null once the
// thread's exit has destroyed it. The main thread's exit handlers end it
// before the objects of static storage, whose destructors (a static driver
// object) may still report and read errors.
CSessionError* ThreadError() {
  thread_local constinit bool destroyed = false;
  struct Holder {
    CSessionError error;
    ~Holder() { destroyed = true; }
  };
  thread_local Holder holder;
  return destroyed ? nullptr : &holder.error;
}

// The platform's boundary (platform/catch_as_hresult.h) in this library's own
// few lines and statuses: like the component it stands in for, the library
// includes and links nothing of ours.
template <class Body>
int32_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return IVISESSION_ERROR_OUT_OF_MEMORY;
  } catch (...) {
    return IVISESSION_ERROR_CANNOT_RECOVER;
  }
}

// Runs body(session) on the session of `handle`, or fails for an unknown one.
template <class Body>
int32_t WithSession(uint32_t handle, Body&& body) noexcept {
  return Guarded([&]() -> int32_t {
    CIviSession* session = CSessionTable::Find(handle);
    if (!session) return IVISESSION_ERROR_INVALID_SESSION;
    return body(*session);
  });
}

// Runs body(error) on the error slot of `handle` under its guard.
template <class Body>
int32_t WithError(uint32_t handle, Body&& body) noexcept {
  if (handle == 0) {
    return Guarded([&] {
      if (CSessionError* error = ThreadError()) return body(*error);
      CSessionError dropped;  // after the thread's exit an error is not kept
      return body(dropped);
    });
  }
  return WithSession(handle, [&](CIviSession& session) {
    std::lock_guard<std::mutex> guard(session.error_mutex);
    return body(session.error);
  });
}

// The copy-out rule of every text the IVI-C interface hands back.
int32_t CopyText(std::string_view text, int32_t size, char* buffer) {
  const int32_t needed = static_cast<int32_t>(text.size()) + 1;
  if (!buffer || size == 0) return needed;
  if (size < 0 || size >= needed) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 0;
  }
  std::memcpy(buffer, text.data(), static_cast<size_t>(size) - 1);
  buffer[size - 1] = '\0';
  return needed;
}

}  // namespace

extern "C" {

int32_t IviSession_New(uint32_t* session) {
  if (!session) return IVISESSION_ERROR_NULL_POINTER;
  return Guarded([&] { return CSessionTable::Instance().Add(session) ? 0 : IVISESSION_ERROR_CANNOT_RECOVER; });
}

int32_t IviSession_Dispose(uint32_t session) {
  return Guarded([&]() -> int32_t {
    const std::shared_ptr<CIviSession> removed = CSessionTable::Instance().Remove(session);
    if (!removed) return IVISESSION_ERROR_INVALID_SESSION;
    removed->lock.Dispose();
    return 0;
  });
}

int32_t IviSession_SetDataPtr(uint32_t session, uint32_t data) {
  return WithSession(session, [&](CIviSession& s) {
    s.data.store(data, std::memory_order_release);
    return 0;
  });
}

int32_t IviSession_GetDataPtr(uint32_t session, uint32_t* data) {
  if (!data) return IVISESSION_ERROR_NULL_POINTER;
  return WithSession(session, [&](CIviSession& s) {
    *data = s.data.load(std::memory_order_acquire);
    return 0;
  });
}

int32_t IviSession_Lock(uint32_t session, uint16_t* caller_has_lock) {
  return WithSession(session, [&](CIviSession& s) -> int32_t {
    if (caller_has_lock && *caller_has_lock) return 0;
    if (!s.lock.Acquire()) return IVISESSION_ERROR_INVALID_SESSION;
    if (caller_has_lock) *caller_has_lock = 1;
    return 0;
  });
}

int32_t IviSession_Unlock(uint32_t session, uint16_t* caller_has_lock) {
  return WithSession(session, [&](CIviSession& s) -> int32_t {
    if (caller_has_lock && !*caller_has_lock) return 0;
    // Releasing a hold the thread does not have changes nothing.
    s.lock.Release();
    if (caller_has_lock) *caller_has_lock = 0;
    return 0;
  });
}

int32_t IviSession_SetError(uint32_t session, int32_t status, const char* text) {
  return WithError(session, [&](CSessionError& error) {
    error.text.assign(text ? text : "");
    error.status = status;
    return 0;
  });
}

int32_t IviSession_GetError(uint32_t session, int32_t buffer_size, int32_t* status, char* buffer) {
  return WithError(session, [&](CSessionError& error) {
    if (status) *status = error.status;
    const int32_t result = CopyText(error.text, buffer_size, buffer);
    if (result == 0) error = CSessionError();
    return result;
  });
}

int32_t IviSession_ClearError(uint32_t session) {
  return WithError(session, [&](CSessionError& error) {
    error = CSessionError();
    return 0;
  });
}

}  // extern "C"
