#include "ivicshared/session_table.h"

#include <limits>

CSessionTable& CSessionTable::Instance() {
  // Never destroyed: sessions left open at exit stay valid for threads and
  // static destructors that still reach them.
  static CSessionTable* const table = new CSessionTable();
  return *table;
}

bool CSessionTable::Add(uint32_t* handle) {
  auto session = std::make_shared<CIviSession>();
  std::lock_guard<std::mutex> guard(mutex_);
  if (last_handle_ == std::numeric_limits<uint32_t>::max()) return false;
  *handle = ++last_handle_;
  sessions_.emplace(*handle, std::move(session));
  return true;
}

CIviSession* CSessionTable::Find(uint32_t handle) {
  struct LastFound {
    uint32_t handle = 0;
    std::shared_ptr<CIviSession> session;
  };
  thread_local LastFound last;
  if (last.handle == handle && last.session && !last.session->disposed.load(std::memory_order_acquire)) {
    return last.session.get();
  }
  std::shared_ptr<CIviSession> session;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = sessions_.find(handle);
    if (found != sessions_.end()) session = found->second;
  }
  last.handle = handle;
  last.session = std::move(session);
  return last.session.get();
}

std::shared_ptr<CIviSession> CSessionTable::Remove(uint32_t handle) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = sessions_.find(handle);
  if (found == sessions_.end()) return nullptr;
  std::shared_ptr<CIviSession> session = std::move(found->second);
  sessions_.erase(found);
  session->disposed.store(true, std::memory_order_release);
  return session;
}
