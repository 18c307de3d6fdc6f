/*
 * Opens a TCPIP socket or serial port named by a resource string and wraps it in a session.
 * OpenResource parses the name, opens the channel within the open timeout, and builds a lock key
 * from the instrument actually reached. CResourceManager::Open checks the access mode, opens the
 * resource, then takes the requested lock on the new session before handing it out.
 */
#include "visacom/resource_manager.h"

#include <sys/sysmacros.h>

#include <memory>

#include "platform/text_encoding.h"
#include "visacom/serial_channel.h"
#include "visacom/serial_settings.h"
#include "visacom/session.h"
#include "visacom/tcp_channel.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// Locks belong to the instrument, however its name was spelt: a socket's to
// the address and port of the peer it reached, a serial port's to its device
// number.
std::wstring SocketLockKey(const std::string& peer_address, USHORT port) {
  // The key uses the peer address the connection reached rather than the host as written, so two
  // spellings of one instrument share locks.
  return NarrowToWide("TCPIP [" + peer_address + "]:" + std::to_string(port));
}

std::wstring SerialLockKey(dev_t device) {
  // A device with major 4 and minor 64 gives "ASRL 4:64".
  return L"ASRL " + std::to_wstring(major(device)) + L":" + std::to_wstring(minor(device));
}

HRESULT OpenResource(std::wstring_view name, LONG open_timeout, ComPtr<IVisaSession>* session) {
  ResourceAddress address;
  RETURN_IF_FAILED(ParseResourceName(name, &address));
  // One deadline covers the whole open, including connecting.
  const CDeadline deadline = CDeadline::After(open_timeout);
  std::unique_ptr<CByteChannel> channel;
  std::vector<AttributeSetting> settings;
  std::wstring lock_key;
  std::string peer_address;
  if (address.kind == ResourceKind::TcpipSocket) {
    RETURN_IF_FAILED(CTcpChannel::Connect(WideToNarrow(address.host), address.port, deadline, &channel, &peer_address));
    lock_key = SocketLockKey(peer_address, address.port);
  } else {
    // Serial settings are read by canonical name before the port is opened; a socket gets none and
    // leaves peer_address empty.
    RETURN_IF_FAILED(ReadSerialSettings(address.canonical, &settings));
    dev_t device = 0;
    RETURN_IF_FAILED(CSerialChannel::Open(address.device_path, &channel, &device));
    lock_key = SerialLockKey(device);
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
    // The mode is checked before anything is opened, so a bad mode leaves nothing open.
    if (access_mode != VISA_NO_LOCK && access_mode != VISA_EXCLUSIVE_LOCK && access_mode != VISA_SHARED_LOCK) {
      return Fail(VISA_E_INVALID_LOCK_TYPE, L"The access mode " + std::to_wstring(access_mode) + L" is not valid.");
    }
    ComPtr<IVisaSession> opened;
    RETURN_IF_FAILED(OpenResource(BstrView(resource_name), open_timeout, &opened));
    if (access_mode != VISA_NO_LOCK) {
      CBstr key;
      // If the lock is not granted within open_timeout, the error returns and opened releases the
      // session, so the caller gets none.
      RETURN_IF_FAILED(opened->LockRsrc(access_mode, open_timeout, nullptr, &key));
    }
    *session = opened.Detach();
    return S_OK;
  });
}

}  // namespace visacom
