/*
 * Keeps the exclusive and shared locks of each resource across the sessions of the process, each
 * session named by an owner pointer. Lock waits on one condition variable until CanLock grants,
 * the deadline passes or the closing flag is set; Unlock, UnlockAll and WakeWaiters notify it.
 * Locks nest per owner, and held_ counts every level granted.
 */
#include "visacom/lock_manager.h"

#include "visa_com.h"
#include "visacom/visa_failure.h"

namespace visacom {

// Never destroyed: the last session may be released by the exit handlers,
// after the statics made during main (a client's global session, a static
// driver object).
CLockManager& CLockManager::Instance() {
  static CLockManager* const manager = new CLockManager();
  return *manager;
}

bool CLockManager::CanLock(const ResourceLocks& locks, const void* owner, LONG lock_type,
                           std::wstring_view requested_key) {
  // Another owner's exclusive lock blocks every request; its own owner may nest further.
  if (locks.exclusive_depth > 0 && locks.exclusive_owner != owner) return false;
  if (lock_type == VISA_EXCLUSIVE_LOCK) {
    // Other owners' shared locks block an exclusive request, but the owner's own shared lock does
    // not, so a session may upgrade.
    for (const auto& [holder, depth] : locks.shared_depth) {
      if (holder != owner) return false;
    }
    return true;
  }
  if (locks.shared_depth.empty()) return true;
  // Without a key a shared request joins only when this owner already shares the lock; with a key
  // it must match the key handed out first.
  if (requested_key.empty()) return locks.shared_depth.contains(owner);
  return requested_key == locks.shared_key;
}

std::wstring CLockManager::NewKey() { return L"vqVisaCom.SharedLock." + std::to_wstring(++keys_made_); }

HRESULT CLockManager::Lock(const std::wstring& resource, const void* owner, LONG lock_type,
                           std::wstring_view requested_key, const CDeadline& deadline, const std::atomic<bool>& closing,
                           std::wstring* access_key) {
  if (lock_type != VISA_EXCLUSIVE_LOCK && lock_type != VISA_SHARED_LOCK) {
    return Fail(VISA_E_INVALID_LOCK_TYPE, L"The lock type " + std::to_wstring(lock_type) + L" is not valid.");
  }
  std::unique_lock<std::mutex> hold(mutex_);
  // The entry is made on first use, and no method here removes it.
  ResourceLocks& locks = resources_[resource];
  const auto ready = [&] { return closing || CanLock(locks, owner, lock_type, requested_key); };
  // With an infinite deadline wait returns only once ready holds, so ended is true; wait_until
  // returns ready's value when the deadline comes.
  const bool ended =
      deadline.Infinite() ? (released_.wait(hold, ready), true) : released_.wait_until(hold, deadline.At(), ready);
  // A closing session is never granted a lock, even one that is free.
  if (closing) return Fail(VISA_E_INVALID_OBJECT, L"The session was closed while it waited for the lock.");
  // Checked after closing, so a session closed during a wait that also timed out reports the
  // close.
  if (!ended) {
    return Fail(VISA_E_TIMEOUT, L"The resource stayed locked by another session until the timeout.");
  }
  if (lock_type == VISA_EXCLUSIVE_LOCK) {
    locks.exclusive_owner = owner;
    ++locks.exclusive_depth;
    ++held_;
    access_key->clear();
    return S_OK;
  }
  // The first shared grant sets the key, from the request or a new one; later grants hand out that
  // same key.
  if (locks.shared_depth.empty()) locks.shared_key = requested_key.empty() ? NewKey() : std::wstring(requested_key);
  ++locks.shared_depth[owner];
  ++held_;
  *access_key = locks.shared_key;
  return S_OK;
}

void CLockManager::WakeWaiters() {
  // Under the mutex, so that a waiter has either seen the flag already or is
  // asleep and gets this notification.
  std::lock_guard<std::mutex> hold(mutex_);
  released_.notify_all();
}

HRESULT CLockManager::Unlock(const std::wstring& resource, const void* owner) {
  std::lock_guard<std::mutex> hold(mutex_);
  ResourceLocks& locks = resources_[resource];  // entries stay: a waiting Lock holds a reference
  if (locks.exclusive_depth > 0 && locks.exclusive_owner == owner) {
    // One level per call: an exclusive lock taken twice needs two Unlocks, and the exclusive lock
    // goes first when the owner holds both kinds.
    if (--locks.exclusive_depth == 0) locks.exclusive_owner = nullptr;
  } else if (const auto shared = locks.shared_depth.find(owner); shared != locks.shared_depth.end()) {
    if (--shared->second == 0) locks.shared_depth.erase(shared);
  } else {
    return Fail(VISA_E_SESSION_NOT_LOCKED, L"The session holds no lock on the resource.");
  }
  --held_;
  released_.notify_all();
  return S_OK;
}

// Drops every level of both kinds the owner holds at once; an unknown resource changes nothing.
void CLockManager::UnlockAll(const std::wstring& resource, const void* owner) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto found = resources_.find(resource);
  if (found == resources_.end()) return;
  ResourceLocks& locks = found->second;
  if (locks.exclusive_owner == owner) {
    held_ -= locks.exclusive_depth;
    locks.exclusive_owner = nullptr;
    locks.exclusive_depth = 0;
  }
  if (const auto shared = locks.shared_depth.find(owner); shared != locks.shared_depth.end()) {
    held_ -= shared->second;
    locks.shared_depth.erase(shared);
  }
  released_.notify_all();
}

HRESULT CLockManager::CheckLockedAccess(const std::wstring& resource, const void* owner) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto found = resources_.find(resource);
  if (found == resources_.end()) return S_OK;
  const ResourceLocks& locks = found->second;
  const bool refused = (locks.exclusive_depth > 0 && locks.exclusive_owner != owner) ||
                       (locks.exclusive_depth == 0 && !locks.shared_depth.empty() && !locks.shared_depth.contains(owner));
  if (!refused) return S_OK;
  return Fail(VISA_E_RESOURCE_LOCKED, L"Another session holds a lock on the resource.");
}

LONG CLockManager::State(const std::wstring& resource) {
  std::lock_guard<std::mutex> hold(mutex_);
  const auto found = resources_.find(resource);
  if (found == resources_.end()) return VISA_NO_LOCK;
  if (found->second.exclusive_depth > 0) return VISA_EXCLUSIVE_LOCK;
  return found->second.shared_depth.empty() ? VISA_NO_LOCK : VISA_SHARED_LOCK;
}

}  // namespace visacom
