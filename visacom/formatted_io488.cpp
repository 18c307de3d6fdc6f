#include "visacom/formatted_io488.h"

namespace visacom {

HRESULT CFormattedIO488::CreateInstance(REFIID iid, void** object) {
  ComPtr<CFormattedIO488> created;
  created.Attach(new CFormattedIO488());
  return created->QueryInterface(iid, object);
}

HRESULT CFormattedIO488::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid != IidOf<IUnknown>() && iid != IidOf<IFormattedIO488>()) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IFormattedIO488*>(this);
  AddRef();
  return S_OK;
}

ULONG CFormattedIO488::AddRef() { return ++references_; }

ULONG CFormattedIO488::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CFormattedIO488::get_IO(IMessage** io) {
  if (!io) return E_POINTER;
  std::lock_guard<std::mutex> hold(mutex_);
  *io = ComPtr<IMessage>(io_).Detach();
  return S_OK;
}

HRESULT CFormattedIO488::putref_IO(IMessage* io) {
  ComPtr<IMessage> previous(io);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    std::swap(previous, io_);
  }
  return S_OK;  // the previous interface is released outside the lock
}

}  // namespace visacom
