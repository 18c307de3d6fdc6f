// The FormattedIO488 component: holds the message interface it formats over.
#pragma once

#include <atomic>
#include <mutex>

#include "visa_com.h"
#include "visacom/component_lock.h"

namespace visacom {

class CFormattedIO488 final : public IFormattedIO488 {
 public:
  static HRESULT CreateInstance(REFIID iid, void** object);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT get_IO(IMessage** io) override;
  HRESULT putref_IO(IMessage* io) override;

 private:
  CFormattedIO488() = default;
  ~CFormattedIO488() = default;

  CComponentReference component_;
  std::atomic<ULONG> references_{1};
  std::mutex mutex_;
  ComPtr<IMessage> io_;
};

}  // namespace visacom
