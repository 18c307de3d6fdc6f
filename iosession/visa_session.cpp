/*
 * Gives serial and TCPIP socket sessions line-feed termination when a session opens.
 * ConfigureTermination queries the interface type, resource class and resource name, asks IsSocket
 * about TCPIP resources, then sets the character, enables it and enables END, stopping at the
 * first failure.
 */
#include "iosession/visa_session.h"

#include "iosession/visa_value_translations.h"

namespace {

constexpr BYTE kLineFeed = 10;

bool IsSocket(LONG interface_type, std::wstring resource_class, std::wstring name) {
  if (interface_type != kVisaInterfaceTcpip) return false;
  for (wchar_t& c : name) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  if (name.find(L"::SOCKET") != std::wstring::npos) resource_class = L"SOCKET";
  return resource_class == L"SOCKET";
}

}  // namespace

HRESULT CVisaSession::ConfigureTermination() {
  LONG interface_type = kVisaInterfaceOther;
  RETURN_IF_FAILED(GetInterfaceType(&interface_type));
  std::wstring resource_class;
  // A failed class or name query falls back to a text with no SOCKET in it, so such a TCPIP
  // resource counts as no socket; only a failed type query ends the call.
  if (FAILED(GetResourceClass(resource_class))) resource_class = L"OTHER";
  std::wstring name;
  if (FAILED(GetResourceName(name))) name = L"UNKNOWN";
  if (interface_type != kVisaInterfaceSerial && !IsSocket(interface_type, resource_class, name)) return S_OK;
  RETURN_IF_FAILED(SetTerminationCharacter(kLineFeed));
  // One switch, declared by both session interfaces.
  RETURN_IF_FAILED(static_cast<IIoSession*>(this)->SetTerminationCharacterEnabled(true));
  RETURN_IF_FAILED(SetSendEndEnabled(true));
  return S_OK;
}
