// The FormattedIO488 component: holds the message interface it formats over.
#pragma once

#include <mutex>

#include "visa_com.h"
#include "visacom/single_interface_object.h"

namespace visacom {

class CFormattedIO488 final : public CSingleInterfaceObject<CFormattedIO488, IFormattedIO488> {
 public:
  HRESULT get_IO(IMessage** io) override;
  HRESULT putref_IO(IMessage* io) override;

 private:
  friend class CSingleInterfaceObject<CFormattedIO488, IFormattedIO488>;
  CFormattedIO488() = default;
  ~CFormattedIO488() = default;

  std::mutex mutex_;
  ComPtr<IMessage> io_;
};

}  // namespace visacom
