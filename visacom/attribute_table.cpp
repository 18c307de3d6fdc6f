/*
 * Describes the attributes a resource supports as a constant table of AttributeRow entries. Each
 * entry holds an identifier, a value type, an access, the resource classes that have the
 * attribute, a value, and either bounds or a list of choices. FindAttribute finds a row by
 * identifier for a resource class through the parallel kRowIds array. ValueFromVariant checks a
 * caller's VARIANT against that row and yields the stored ULONG, and VariantFromValue turns a
 * stored value back into a VARIANT of the row's type. RowIndex gives a row's position in the table
 * that AttributeRows returns.
 */
#include "visacom/attribute_table.h"

#include <array>
#include <iterator>
#include <limits>
#include <string>

#include "visa_com.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

using enum AttrType;
using enum AttrAccess;

// Lists of allowed values: a row with a list accepts only its members and ignores its bounds.
constexpr ULONG kProtocols[] = {VISA_PROT_NORMAL, VISA_PROT_4882_STRS};
constexpr ULONG kParities[] = {VISA_ASRL_PARITY_NONE, VISA_ASRL_PARITY_ODD, VISA_ASRL_PARITY_EVEN,
                               VISA_ASRL_PARITY_MARK, VISA_ASRL_PARITY_SPACE};
constexpr ULONG kStopBits[] = {VISA_ASRL_STOP_ONE, VISA_ASRL_STOP_TWO};
constexpr ULONG kFlowControls[] = {VISA_ASRL_FLOW_NONE, VISA_ASRL_FLOW_XON_XOFF, VISA_ASRL_FLOW_RTS_CTS};
// The termination character ends a read only as itself, while it is enabled:
// it is never an END of its own here.
constexpr ULONG kEndIn[] = {VISA_ASRL_END_NONE, VISA_ASRL_END_LAST_BIT};
constexpr ULONG kEndOut[] = {VISA_ASRL_END_NONE, VISA_ASRL_END_TERMCHAR, VISA_ASRL_END_BREAK};

// The manufacturer identifier this component reports.
constexpr ULONG kManufacturerId = 0x0F1E;

// Each identifier appears once, and positions matter: kRowIds and RowIndex both follow this
// array's order.
constexpr AttributeRow kRows[] = {
    {VISA_ATTR_RSRC_CLASS, Text, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_RSRC_NAME, Text, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_RSRC_LOCK_STATE, U32, ReadOnly, kEveryClass, VISA_NO_LOCK},
    {VISA_ATTR_MAX_QUEUE_LENGTH, U32, ReadWrite, kEveryClass, 50, 1},
    {VISA_ATTR_SEND_END_EN, Switch, ReadWrite, kEveryClass, 1},
    {VISA_ATTR_TERMCHAR, U8, ReadWrite, kEveryClass, '\n', 0, 0xFF},
    {VISA_ATTR_TMO_VALUE, U32, ReadWrite, kEveryClass, 2000},
    {VISA_ATTR_IO_PROT, U16, ReadWrite, kEveryClass, VISA_PROT_NORMAL, 0, 0, kProtocols},
    {VISA_ATTR_SUPPRESS_END_EN, Switch, Fixed, kEveryClass, 0},  // an END always ends a read
    {VISA_ATTR_TERMCHAR_EN, Switch, ReadWrite, kEveryClass, 0},
    {VISA_ATTR_INTF_TYPE, U16, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_INTF_NUM, U16, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_INTF_INST_NAME, Text, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_RSRC_MANF_NAME, Text, ReadOnly, kEveryClass, 0},
    {VISA_ATTR_RSRC_MANF_ID, U16, ReadOnly, kEveryClass, kManufacturerId},
    {VISA_ATTR_AVAIL_NUM, U32, ReadOnly, kEveryClass, 0},  // counted when asked
    {VISA_ATTR_TCPIP_ADDR, Text, ReadOnly, kSocketClass, 0},
    {VISA_ATTR_TCPIP_HOSTNAME, Text, ReadOnly, kSocketClass, 0},
    {VISA_ATTR_TCPIP_PORT, U16, ReadOnly, kSocketClass, 0},
    {VISA_ATTR_TCPIP_NODELAY, Switch, ReadWrite, kSocketClass, 1},
    {VISA_ATTR_TCPIP_KEEPALIVE, Switch, ReadWrite, kSocketClass, 0},
    {VISA_ATTR_ASRL_BAUD, U32, ReadWrite, kSerialClass, 9600, 1},
    {VISA_ATTR_ASRL_DATA_BITS, U16, ReadWrite, kSerialClass, 8, 5, 8},
    {VISA_ATTR_ASRL_PARITY, U16, ReadWrite, kSerialClass, VISA_ASRL_PARITY_NONE, 0, 0, kParities},
    {VISA_ATTR_ASRL_STOP_BITS, U16, ReadWrite, kSerialClass, VISA_ASRL_STOP_ONE, 0, 0, kStopBits},
    {VISA_ATTR_ASRL_FLOW_CNTRL, U16, ReadWrite, kSerialClass, VISA_ASRL_FLOW_NONE, 0, 0, kFlowControls},
    {VISA_ATTR_ASRL_END_IN, U16, ReadWrite, kSerialClass, VISA_ASRL_END_NONE, 0, 0, kEndIn},
    {VISA_ATTR_ASRL_END_OUT, U16, ReadWrite, kSerialClass, VISA_ASRL_END_NONE, 0, 0, kEndOut},
};

// Bits of the attribute's type; a switch counts as 16 bits (VARIANT_BOOL).
int WidthOf(AttrType type) {
  switch (type) {
    case U8: return 8;
    case U16: case Switch: return 16;
    default: return 32;
  }
}

HRESULT BadValue(const AttributeRow& row) {
  return Fail(VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED,
              L"The value is not supported for attribute " + std::to_wstring(static_cast<ULONG>(row.id)) + L".");
}

// The integer of a variant and the width of its type, when it has one.
bool ReadInteger(const VARIANT& v, long long* value, int* signed_width) {
  *signed_width = 0;
  // Only signed types of 8 to 32 bits report a width, so only they can wrap to their bit pattern
  // later; VT_I8 reports none, so a negative 64-bit value is always refused.
  switch (v.vt) {
    case VT_I1: *value = v.cVal; *signed_width = 8; return true;
    case VT_I2: *value = v.iVal; *signed_width = 16; return true;
    case VT_I4: *value = v.lVal; *signed_width = 32; return true;
    case VT_INT: *value = v.intVal; *signed_width = 32; return true;
    case VT_I8: *value = v.llVal; return true;
    case VT_UI1: *value = v.bVal; return true;
    case VT_UI2: *value = v.uiVal; return true;
    case VT_UI4: *value = v.ulVal; return true;
    case VT_UINT: *value = v.uintVal; return true;
    case VT_UI8:
      // Values above the long long maximum are refused instead of wrapped.
      if (v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<long long>::max())) return false;
      *value = static_cast<long long>(v.ullVal);
      return true;
    default: return false;
  }
}

}  // namespace

std::span<const AttributeRow> AttributeRows() { return kRows; }

// Pointer difference, so the row must be one of kRows, as rows from FindAttribute and
// AttributeRows are.
size_t RowIndex(const AttributeRow& row) { return static_cast<size_t>(&row - kRows); }

// The rows' identifiers side by side: a lookup, which a driver makes before
// every query, scans a few cache lines instead of the whole rows.
constexpr auto kRowIds = [] {
  std::array<LONG, std::size(kRows)> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kRows[i].id;
  return ids;
}();

HRESULT FindAttribute(LONG id, uint8_t resource_class, const AttributeRow** row) {
  for (size_t i = 0; i < kRowIds.size(); ++i) {
    if (kRowIds[i] != id) continue;
    // Identifiers are unique, so a row outside the resource's class bits ends the search, and the
    // attribute counts as unsupported.
    if ((kRows[i].classes & resource_class) == 0) break;
    *row = &kRows[i];
    return S_OK;
  }
  return Fail(VISA_E_ATTRIBUTE_NOT_SUPPORTED,
              L"Attribute " + std::to_wstring(static_cast<ULONG>(id)) + L" is not supported by this resource.");
}

bool AcceptsValue(const AttributeRow& row, ULONG value) {
  // A list of choices takes precedence over the bounds.
  if (!row.choices.empty()) {
    for (const ULONG choice : row.choices) {
      if (choice == value) return true;
    }
    return false;
  }
  // Without choices, the value must lie between low and high, both included.
  return value >= row.low && value <= row.high;
}

HRESULT ValueFromVariant(const AttributeRow& row, const VARIANT& value, ULONG* out) {
  // A text attribute cannot be set from a VARIANT, whatever the value.
  if (row.type == Text) return BadValue(row);
  long long number = 0;
  int signed_width = 0;
  // A switch also takes VT_BOOL, where any nonzero value means 1; an integer works too but must
  // then be 0 or 1.
  if (row.type == Switch && value.vt == VT_BOOL) {
    number = value.boolVal != 0 ? 1 : 0;
  } else if (!ReadInteger(value, &number, &signed_width)) {
    return BadValue(row);
  }
  const int width = WidthOf(row.type);
  // A negative value of exactly the row's width is taken as its bit pattern: VT_I2 -1 for a U16
  // row becomes 65535, while VT_I4 -1 for a U16 row stays negative and fails.
  if (row.type != Switch && number < 0 && signed_width == width) number += 1LL << width;
  // The value must fit the width: 0 to 255 for U8, 0 to 65535 for U16, 0 to 4294967295 for U32,
  // and only 0 or 1 for a switch.
  const bool fits = number >= 0 && number < (1LL << width) && (row.type != Switch || number <= 1);
  if (!fits || !AcceptsValue(row, static_cast<ULONG>(number))) return BadValue(row);
  *out = static_cast<ULONG>(number);
  return S_OK;
}

void VariantFromValue(const AttributeRow& row, ULONG value, VARIANT* out) {
  switch (row.type) {
    // A switch goes out as VARIANT_BOOL, and other types as the unsigned variant type of their
    // width, so a U32 row gives VT_UI4.
    case Switch: out->vt = VT_BOOL; out->boolVal = ToVariantBool(value != 0); break;
    case U8: out->vt = VT_UI1; out->bVal = static_cast<BYTE>(value); break;
    case U16: out->vt = VT_UI2; out->uiVal = static_cast<USHORT>(value); break;
    default: out->vt = VT_UI4; out->ulVal = value; break;
  }
}

}  // namespace visacom
