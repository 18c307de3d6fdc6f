#include "ivicshared/session_table.h"

#include <limits>

namespace detail {

thread_local constinit CLastFound last_found [[gnu::tls_model("initial-exec")]]{};

}  // namespace detail

namespace {

using detail::CLastFound;
using detail::last_found;

// Keeps the session of last_found alive until the thread's next miss, or its
// end, when last_found is cleared so that nothing reaches a freed session.
// The pointer is emptied as well: a destructor of another thread-local object
// that still calls in then keeps its session (never released) instead of
// releasing this one twice.
struct CLastFoundOwner {
  std::shared_ptr<CIviSession> session;
  ~CLastFoundOwner() {
    last_found = CLastFound{};
    session.reset();
  }
};

void Remember(uint32_t handle, std::shared_ptr<CIviSession> session) {
  thread_local CLastFoundOwner owner;
  last_found = CLastFound{handle, session.get()};
  owner.session = std::move(session);
}

}  // namespace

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

CIviSession* CSessionTable::FindMissed(uint32_t handle) {
  std::shared_ptr<CIviSession> session = Instance().Lookup(handle);
  CIviSession* const found = session.get();
  Remember(handle, std::move(session));
  return found;
}

std::shared_ptr<CIviSession> CSessionTable::Lookup(uint32_t handle) {
  std::lock_guard<std::mutex> guard(mutex_);
  const auto found = sessions_.find(handle);
  return found != sessions_.end() ? found->second : nullptr;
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
