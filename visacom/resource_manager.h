// The resource manager: opens TCPIP sockets and serial ports by name.
#pragma once

#include "visa_com.h"
#include "visacom/single_interface_object.h"

namespace visacom {

class CResourceManager final : public CSingleInterfaceObject<CResourceManager, IResourceManager> {
 public:
  HRESULT Open(BSTR resource_name, LONG access_mode, LONG open_timeout, BSTR option_string,
               IVisaSession** session) override;

 private:
  friend class CSingleInterfaceObject<CResourceManager, IResourceManager>;
  CResourceManager() = default;
  ~CResourceManager() = default;
};

}  // namespace visacom
