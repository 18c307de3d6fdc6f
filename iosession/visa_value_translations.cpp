/*
 * Translates the session's numbering of VISA values to VISA-COM values through small tables of
 * pairs, searched from the top. Each ToVisaCom function hands its table and refusal text to
 * Translate. Translate writes the matching row's VISA-COM value, narrowed to the out type, or
 * reports the I/O error and leaves the out value untouched. IoProtocolFromVisaCom searches the
 * protocol table the other way. InterfaceTypeFromVisaCom is plain arithmetic and refuses nothing.
 */
#include "iosession/visa_value_translations.h"

#include <span>

namespace {

// One row of a translation table: the session's value and VISA-COM's.
struct Row {
  LONG value;
  LONG visa_com;
};

constexpr Row kAccessModes[] = {{0, 1}, {1, 2}};
constexpr Row kIoProtocols[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}};
constexpr Row kTriggerProtocols[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}};
constexpr Row kAddressSpaces[] = {{0, 1},  {1, 2},  {2, 3},  {3, 4},  {4, 10},  {5, 11},
                                  {6, 12}, {7, 13}, {8, 14}, {9, 15}, {10, 16}, {11, 9}};
// 64-bit (3) has no VISA-COM width.
constexpr Row kDataWidths[] = {{0, 1}, {1, 2}, {2, 4}};
// Mechanism 3 is a row like the others: its -1 is written out, not refused.
constexpr Row kEventMechanisms[] = {{0, 1}, {1, 2}, {2, 4}, {3, -1}};
// 3 names no event.
constexpr Row kEventTypes[] = {
    {0, LONG(0x3FFF2009)},  {1, LONG(0xBFFF200Au)}, {2, LONG(0x3FFF200B)},  {4, LONG(0xBFFF200Eu)},
    {5, LONG(0x3FFF2012)},  {6, LONG(0x3FFF2013)},  {7, LONG(0x3FFF2014)},  {8, LONG(0x3FFF201D)},
    {9, LONG(0x3FFF201E)},  {10, LONG(0x3FFF2020)}, {11, LONG(0xBFFF2021u)}, {12, LONG(0x3FFF2036)},
    {13, LONG(0x3FFF2037)}, {14, LONG(0x3FFF7FFF)}, {kVisaCustomEvent, -1}};

// Rows match on the session column only, and the first match wins. Example: IoProtocolToVisaCom
// with 2 finds {2, 3} and writes SHORT 3; with 7 it finds nothing and returns the reporter's
// error.
template <class T>
HRESULT Translate(std::span<const Row> table, LONG value, T* visa_com, const wchar_t* refusal,
                  IErrorReporter& reporter) {
  for (const Row& row : table) {
    if (row.value == value) {
      *visa_com = static_cast<T>(row.visa_com);
      return S_OK;
    }
  }
  return reporter.ReportIoError(refusal);
}

}  // namespace

LONG InterfaceTypeFromVisaCom(SHORT visa_com_type) {
  // VISA-COM numbers GPIB, VXI, GPIB-VXI, serial, PXI, TCPIP and USB from 1.
  if (visa_com_type >= 1 && visa_com_type <= 7) return visa_com_type - 1;
  return kVisaInterfaceOther;
}

HRESULT AccessModeToVisaCom(LONG access_mode, LONG* lock_type, IErrorReporter& reporter) {
  return Translate(kAccessModes, access_mode, lock_type, L"Unsupported VISA session access mode.", reporter);
}

HRESULT IoProtocolToVisaCom(LONG protocol, SHORT* visa_com, IErrorReporter& reporter) {
  return Translate(kIoProtocols, protocol, visa_com, L"Unsupported VISA I/O protocol.", reporter);
}

HRESULT TriggerProtocolToVisaCom(LONG protocol, LONG* visa_com, IErrorReporter& reporter) {
  return Translate(kTriggerProtocols, protocol, visa_com, L"Unsupported VISA trigger protocol.", reporter);
}

HRESULT AddressSpaceToVisaCom(LONG space, SHORT* visa_com, IErrorReporter& reporter) {
  return Translate(kAddressSpaces, space, visa_com, L"Unsupported VISA address space.", reporter);
}

HRESULT DataWidthToVisaCom(LONG width, SHORT* visa_com, IErrorReporter& reporter) {
  return Translate(kDataWidths, width, visa_com, L"Unsupported VISA data width.", reporter);
}

HRESULT EventMechanismToVisaCom(LONG mechanism, LONG* visa_com, IErrorReporter& reporter) {
  return Translate(kEventMechanisms, mechanism, visa_com, L"Unsupported VISA event mechanism.", reporter);
}

HRESULT EventTypeToVisaCom(LONG event_type, LONG* visa_com, IErrorReporter& reporter) {
  return Translate(kEventTypes, event_type, visa_com, L"Unsupported VISA event type.", reporter);
}

// The reverse lookup matches the VISA-COM column. Example: 5 gives protocol 4.
HRESULT IoProtocolFromVisaCom(SHORT visa_com, LONG* protocol, IErrorReporter& reporter) {
  for (const Row& row : kIoProtocols) {
    if (row.visa_com == visa_com) {
      *protocol = row.value;
      return S_OK;
    }
  }
  return reporter.ReportIoError(L"Unsupported VISA I/O protocol.");
}
