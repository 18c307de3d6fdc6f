/*
 * Holds the message interface under a mutex: the getter returns an added reference, and the setter
 * swaps in the new one.
 */
#include "visacom/formatted_io488.h"

#include "visacom/visa_failure.h"

namespace visacom {

HRESULT CFormattedIO488::get_IO(IMessage** io) {
  return RunEntry(IidOf<IFormattedIO488>(), [&]() -> HRESULT {
    if (!io) return E_POINTER;
    std::lock_guard<std::mutex> hold(mutex_);
    *io = ComPtr<IMessage>(io_).Detach();
    return S_OK;
  });
}

HRESULT CFormattedIO488::putref_IO(IMessage* io) {
  // A null io is accepted and leaves no interface held.
  ComPtr<IMessage> previous(io);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    std::swap(previous, io_);
  }
  return S_OK;  // the previous interface is released outside the lock
}

}  // namespace visacom
