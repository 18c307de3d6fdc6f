// The resource manager: opens TCPIP sockets and serial ports by name.
#pragma once

#include <atomic>

#include "visa_com.h"
#include "visacom/component_lock.h"

namespace visacom {

class CResourceManager final : public IResourceManager {
 public:
  static HRESULT CreateInstance(REFIID iid, void** object);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Open(BSTR resource_name, LONG access_mode, LONG open_timeout, BSTR option_string,
               IVisaSession** session) override;

 private:
  CResourceManager() = default;
  ~CResourceManager() = default;

  CComponentReference component_;
  std::atomic<ULONG> references_{1};
};

}  // namespace visacom
