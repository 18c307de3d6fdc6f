/*
 * Parses a VISA resource name into a ResourceAddress for a TCPIP socket or a serial port.
 * ParseResourceName first refuses any name holding a control character, then splits it on "::" and
 * picks the interface by the first keyword that prefixes the first token. Unsupported keywords are
 * refused as not found; TCPIP and ASRL go to their own parsers, which check the remaining tokens
 * and fill in the canonical name, class and interface type.
 */
#include "visacom/resource_name.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

#include "platform/case_fold.h"
#include "platform/text_encoding.h"
#include "visa_com.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

// Interface keywords in the order they are tried (the longer GPIB-VXI first).
struct InterfaceKeyword {
  std::wstring_view word;
  bool supported;
};
// Matching is by prefix, so the order decides: without GPIB-VXI before GPIB, "GPIB-VXI0" would be
// taken as GPIB.
constexpr InterfaceKeyword kKeywords[] = {
    {L"TCPIP", true}, {L"ASRL", true}, {L"GPIB-VXI", false}, {L"GPIB", false},
    {L"VXI", false},  {L"PXI", false}, {L"USB", false},
};

// The prefix compares case-insensitively, so "tcpip0" matches TCPIP.
bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The parts between "::", a bracketed IPv6 address ("[::1]") being one part.
std::vector<std::wstring_view> SplitTokens(std::wstring_view name) {
  std::vector<std::wstring_view> tokens;
  for (;;) {
    // For "[::1]::5025::SOCKET" the search for "::" starts at the closing bracket, so "[::1]"
    // stays one token; with no closing bracket it starts at 0.
    const size_t bracket_end = name.starts_with(L'[') ? name.find(L']') : 0;
    const size_t at = name.find(L"::", bracket_end == std::wstring_view::npos ? 0 : bracket_end);
    tokens.push_back(name.substr(0, at));
    // The last part is pushed before returning, so even an empty name yields one empty token and
    // tokens[0] always exists.
    if (at == std::wstring_view::npos) return tokens;
    name.remove_prefix(at + 2);
  }
}

// C0 controls, DEL and C1 controls: never part of a name, and a NUL would cut
// the name short where it reaches the system.
bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Only the low byte is shown, which covers every control character up to 0x9F; 0x7F gives "0x7F".
std::wstring ControlCode(wchar_t c) {
  constexpr wchar_t kHex[] = L"0123456789ABCDEF";
  return {L'0', L'x', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
}

// The name as a description may quote it: each control character as '?'.
std::wstring Printable(std::wstring_view name) {
  std::wstring text(name);
  for (wchar_t& c : text) {
    if (IsControl(c)) c = L'?';
  }
  return text;
}

// A decimal number within [low, high]; digits only.
bool ParseNumber(std::wstring_view text, ULONG low, ULONG high, ULONG* value) {
  // At most five digits keeps the value at 99999, so it cannot overflow; leading zeros count
  // toward the five.
  if (text.empty() || text.size() > 5) return false;
  ULONG v = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + static_cast<ULONG>(c - L'0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

HRESULT BadName(std::wstring_view name, std::wstring_view why) {
  return Fail(VISA_E_INVALID_RESOURCE_NAME,
              L"\"" + Printable(name) + L"\" is not a valid resource name: " + std::wstring(why));
}

HRESULT NotHere(std::wstring_view kind) {
  return Fail(VISA_E_RESOURCE_NOT_FOUND, std::wstring(kind) +
                                             L" resources are not supported here; only TCPIP sockets "
                                             L"(TCPIP::host::port::SOCKET) and serial ports (ASRL) are.");
}

// The host to connect to: a name or address as written, or the numeric IPv6
// address inside brackets. False for brackets around anything else.
bool ParseHost(std::wstring_view text, std::wstring* host) {
  // An unbracketed host is taken as written, with no check here.
  if (!text.starts_with(L'[')) {
    *host = std::wstring(text);
    return true;
  }
  if (!text.ends_with(L']')) return false;
  // The brackets are stripped and inet_pton must accept the inside as an IPv6 address.
  const std::string inside = WideToNarrow(text.substr(1, text.size() - 2));
  in6_addr parsed{};
  if (inet_pton(AF_INET6, inside.c_str(), &parsed) != 1) return false;
  *host = NarrowToWide(inside);
  return true;
}

HRESULT ParseTcpip(std::wstring_view name, const std::vector<std::wstring_view>& tokens, ResourceAddress* address) {
  ULONG board = 0;
  // The rest of the first token after "TCPIP" is the board; none means board 0.
  const std::wstring_view board_text = tokens[0].substr(5);
  if (!board_text.empty() && !ParseNumber(board_text, 0, 65535, &board)) return BadName(name, L"bad board number.");
  if (tokens.size() < 2 || tokens[1].empty()) return BadName(name, L"no host.");
  std::wstring host;
  if (!ParseHost(tokens[1], &host)) return BadName(name, L"brackets hold a numeric IPv6 address only.");
  // Only exactly four parts ending in SOCKET, in any case, name a socket.
  const bool socket = tokens.size() == 4 && EqualsIgnoreCase(tokens[3], L"SOCKET");
  if (!socket) {
    if (tokens.size() > 4) return BadName(name, L"too many parts.");
    // Other TCPIP forms with four parts or fewer, such as "TCPIP::host", are valid names this
    // component refuses.
    return NotHere(L"TCPIP instrument (INSTR, HiSLIP)");
  }
  ULONG port = 0;
  if (!ParseNumber(tokens[2], 1, 65535, &port)) return BadName(name, L"bad port number.");
  address->kind = ResourceKind::TcpipSocket;
  address->board = static_cast<USHORT>(board);
  address->host = std::move(host);
  address->port = static_cast<USHORT>(port);
  address->interface_name = L"TCPIP" + std::to_wstring(board);
  // The host keeps its spelling and brackets while board and port are rewritten as numbers:
  // "tcpip::[::1]::05025::socket" becomes "TCPIP0::[::1]::5025::SOCKET".
  address->canonical =
      address->interface_name + L"::" + std::wstring(tokens[1]) + L"::" + std::to_wstring(port) + L"::SOCKET";
  address->resource_class = L"SOCKET";
  address->interface_type = VISA_INTF_TCPIP;
  return S_OK;
}

HRESULT ParseSerial(std::wstring_view name, const std::vector<std::wstring_view>& tokens, ResourceAddress* address) {
  // A serial name is a single part or two parts ending in INSTR.
  if (tokens.size() > 2 || (tokens.size() == 2 && !EqualsIgnoreCase(tokens[1], L"INSTR"))) {
    return BadName(name, L"a serial port is \"ASRL<n>::INSTR\" or \"ASRL<device path>::INSTR\".");
  }
  const std::wstring_view port = tokens[0].substr(4);
  ULONG number = 0;
  // A part starting with '/' is a device path, used as given.
  if (!port.empty() && port[0] == L'/') {
    address->device_path = WideToNarrow(port);
    address->interface_name = L"ASRL" + std::wstring(port);
  } else if (ParseNumber(port, 1, 65535, &number)) {
    // Ports count from 1 while the devices count from 0: ASRL1 opens /dev/ttyS0.
    address->device_path = "/dev/ttyS" + std::to_string(number - 1);
    address->board = static_cast<USHORT>(number);
    address->interface_name = L"ASRL" + std::to_wstring(number);
  } else {
    return BadName(name, L"a serial port is numbered from 1 or named by its device path.");
  }
  address->kind = ResourceKind::Serial;
  address->canonical = address->interface_name + L"::INSTR";
  address->resource_class = L"INSTR";
  address->interface_type = VISA_INTF_ASRL;
  return S_OK;
}

}  // namespace

HRESULT ParseResourceName(std::wstring_view name, ResourceAddress* address) {
  // This check runs before splitting, so the description names the offending character by code.
  if (const auto control = std::ranges::find_if(name, IsControl); control != name.end()) {
    return BadName(name, L"it holds the control character " + ControlCode(*control) + L".");
  }
  const std::vector<std::wstring_view> tokens = SplitTokens(name);
  for (const InterfaceKeyword& keyword : kKeywords) {
    if (!StartsWith(tokens[0], keyword.word)) continue;
    if (!keyword.supported) return NotHere(keyword.word);
    // Only TCPIP and ASRL are marked supported, so the other branch is always ASRL.
    return keyword.word == L"TCPIP" ? ParseTcpip(name, tokens, address) : ParseSerial(name, tokens, address);
  }
  return BadName(name, L"no known interface.");
}

}  // namespace visacom
