#include "visacom/resource_manager.h"

#include <cstdlib>
#include <memory>

#include "platform/text_encoding.h"
#include "visacom/serial_channel.h"
#include "visacom/serial_settings.h"
#include "visacom/session.h"
#include "visacom/tcp_channel.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// The name a serial port is locked by: its device file, however it was named.
std::wstring DeviceKey(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  const std::wstring key = NarrowToWide(resolved ? resolved : path);
  std::free(resolved);
  return L"ASRL:" + key;
}

HRESULT OpenResource(std::wstring_view name, LONG open_timeout, ComPtr<IVisaSession>* session) {
  ResourceAddress address;
  RETURN_IF_FAILED(ParseResourceName(name, &address));
  const CDeadline deadline = CDeadline::After(open_timeout);
  std::unique_ptr<CByteChannel> channel;
  std::vector<AttributeSetting> settings;
  std::wstring lock_key = address.canonical;
  std::string peer_address;
  if (address.kind == ResourceKind::TcpipSocket) {
    RETURN_IF_FAILED(CTcpChannel::Connect(WideToNarrow(address.host), address.port, deadline, &channel, &peer_address));
  } else {
    RETURN_IF_FAILED(ReadSerialSettings(address.canonical, &settings));
    RETURN_IF_FAILED(CSerialChannel::Open(address.device_path, &channel));
    lock_key = DeviceKey(address.device_path);
  }
  return CSession::Create(address, std::move(channel), std::move(lock_key), NarrowToWide(peer_address), settings,
                          session->ReleaseAndGetAddressOf());
}

}  // namespace

HRESULT CResourceManager::Open(BSTR resource_name, LONG access_mode, LONG open_timeout, BSTR /*option_string*/,
                               IVisaSession** session) {
  return RunEntry(IidOf<IResourceManager>(), [&]() -> HRESULT {
    if (!session) return E_POINTER;
    *session = nullptr;
    if (access_mode != VISA_NO_LOCK && access_mode != VISA_EXCLUSIVE_LOCK && access_mode != VISA_SHARED_LOCK) {
      return Fail(VISA_E_INVALID_LOCK_TYPE, L"The access mode " + std::to_wstring(access_mode) + L" is not valid.");
    }
    ComPtr<IVisaSession> opened;
    RETURN_IF_FAILED(OpenResource(BstrView(resource_name), open_timeout, &opened));
    if (access_mode != VISA_NO_LOCK) {
      CBstr key;
      RETURN_IF_FAILED(opened->LockRsrc(access_mode, open_timeout, nullptr, &key));
    }
    *session = opened.Detach();
    return S_OK;
  });
}

}  // namespace visacom
