// Resource locks of the process, by VISA's rules: per resource one exclusive
// holder or any number of shared holders joined by a key; locks nest per
// session; a lock that cannot be had now is waited for until the deadline.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "visacom/deadline.h"

namespace visacom {

class CLockManager {
 public:
  // The one manager of the process.
  static CLockManager& Instance();

  // Takes a lock of lock_type (VISA_EXCLUSIVE_LOCK or VISA_SHARED_LOCK) on the
  // resource for owner. *access_key receives the shared key (empty for an
  // exclusive lock). VISA_E_INVALID_LOCK_TYPE for another type,
  // VISA_E_TIMEOUT when the lock was not free before the deadline,
  // VISA_E_INVALID_OBJECT once closing is set (owner is closing: the wait
  // ends and nothing is granted).
  HRESULT Lock(const std::wstring& resource, const void* owner, LONG lock_type, std::wstring_view requested_key,
               const CDeadline& deadline, const std::atomic<bool>& closing, std::wstring* access_key);
  // Makes every waiting Lock look at its closing flag again; called after
  // setting one.
  void WakeWaiters();
  // Gives up owner's latest lock (exclusive before shared);
  // VISA_E_SESSION_NOT_LOCKED when it holds none.
  HRESULT Unlock(const std::wstring& resource, const void* owner);
  // Gives up every lock of owner on the resource.
  void UnlockAll(const std::wstring& resource, const void* owner);
  // S_OK when owner may do I/O on the resource, else VISA_E_RESOURCE_LOCKED.
  // While no session holds a lock anywhere, this is one load.
  HRESULT CheckAccess(const std::wstring& resource, const void* owner) {
    return held_ == 0 ? S_OK : CheckLockedAccess(resource, owner);
  }
  // VISA_NO_LOCK, VISA_EXCLUSIVE_LOCK or VISA_SHARED_LOCK.
  LONG State(const std::wstring& resource);

 private:
  struct ResourceLocks {
    const void* exclusive_owner = nullptr;
    ULONG exclusive_depth = 0;
    std::wstring shared_key;
    std::map<const void*, ULONG> shared_depth;
  };

  // CheckAccess while some resource is locked.
  HRESULT CheckLockedAccess(const std::wstring& resource, const void* owner);
  // Whether owner could take the lock now; fills *key for a shared lock.
  static bool CanLock(const ResourceLocks& locks, const void* owner, LONG lock_type, std::wstring_view requested_key);
  std::wstring NewKey();

  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::wstring, ResourceLocks> resources_;
  // The locks held on all resources, nested ones counted each; changed under
  // mutex_. While it is 0 every session may do I/O, and CheckAccess looks no
  // further.
  std::atomic<size_t> held_{0};
  unsigned long long keys_made_ = 0;
};

}  // namespace visacom
