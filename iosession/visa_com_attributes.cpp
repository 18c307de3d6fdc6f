// CVisaComSession: typed VISA attributes, facts about the open resource, the
// I/O protocol and the last status.
#include <string>

#include "iosession/visa_com_session.h"
#include "iosession/visa_value_translations.h"
#include "platform/error_info.h"

namespace {

// The unsigned type as wide as a signed one; other types stay as they are.
VARTYPE UnsignedOfSameWidth(VARTYPE vt) {
  // VT_INT is paired with VT_UI4, not VT_UINT, so a VT_INT answer is kept as bits only when a
  // UINT32 is asked for.
  switch (vt) {
    case VT_I1: return VT_UI1;
    case VT_I2: return VT_UI2;
    case VT_I4: case VT_INT: return VT_UI4;
    case VT_I8: return VT_UI8;
    default: return vt;
  }
}

// VISA attributes are unsigned: a signed variant as wide as the unsigned type
// asked for stands for its bits (a 32-bit attribute of 0xFFFFFFFF may come
// back as the VT_I4 -1).
void KeepSignedBits(VARIANT& value, VARTYPE wanted) {
  // Only the type tag changes: signed and unsigned members share the union's storage, so VT_I4 -1
  // relabeled VT_UI4 reads as 0xFFFFFFFF. A signed answer of another width, such as VT_I2 for a
  // UINT32, stays signed, and a negative one then fails to convert.
  if (UnsignedOfSameWidth(value.vt) == wanted && value.vt != wanted) value.vt = wanted;
}

}  // namespace

// Every typed getter ends here: the raw answer is fetched into `value`, relabeled, then converted
// in place. On success `value` holds the asked type; on a failed conversion it is cleared and the
// failure reported with the attribute ID and `type_name`.
HRESULT CVisaComSession::GetConvertedAttribute(LONG attribute, VARTYPE type, const wchar_t* type_name,
                                               VARIANT* value) {
  RETURN_IF_FAILED(session_->GetAttribute(attribute, value));
  KeepSignedBits(*value, type);
  // In-place conversion is allowed; an answer already of the asked type comes back unchanged, and
  // a number asked for as VT_BSTR becomes its decimal text.
  if (SUCCEEDED(VariantChangeType(value, value, 0, type))) return S_OK;
  VariantClear(value);
  return Reporter()->ReportIoError(L"GetAttribute could not convert attribute with ID " + std::to_wstring(attribute) +
                                   L" to a " + type_name + L" value.");
}

// Asked before every driver query, so it goes straight to the component and
// leaves the reporter alone; a number owns nothing, so only another answer
// needs clearing. A refusal only means the caller asks otherwise: the
// component's description of it is not left on the thread, where a later
// failure without a text of its own would be described by it.
HRESULT CVisaComSession::InputWaiting(bool* waiting) {
  // Unlike the other getters it neither uses CheckVisaComOpen nor reports: a closed session and a
  // null out-pointer both give a bare E_UNEXPECTED, and *waiting is written only on success.
  if (!session_ || !waiting) return E_UNEXPECTED;
  VARIANT count;
  count.vt = VT_EMPTY;
  const HRESULT hr = session_->GetAttribute(VISA_ATTR_AVAIL_NUM, &count);
  if (FAILED(hr)) SetErrorInfo(0, nullptr);
  // Any answer that is not a UINT32 is freed here; a failure code wins over E_UNEXPECTED, which
  // stands only for a successful answer of the wrong type.
  if (count.vt != VT_UI4) {
    VariantClear(&count);
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  if (FAILED(hr)) return hr;
  *waiting = count.ulVal != 0;
  return S_OK;
}

// No target type other than text applies, so any attribute can be read this way; a numeric
// attribute comes back as its digits.
HRESULT CVisaComSession::GetAttribute(LONG attribute, std::wstring& value) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  CVariant converted;
  RETURN_IF_FAILED(GetConvertedAttribute(attribute, VT_BSTR, L"string", &converted));
  value = BstrView(converted.bstrVal);
  return S_OK;
}

// Checks run open session, then null out-pointer reported under `parameter`, then fetch and
// convert; `member` is the union field matching `type`, e.g. VT_UI4 with &VARIANT::ulVal.
template <class T>
HRESULT CVisaComSession::GetNumericAttribute(LONG attribute, T* value, const wchar_t* parameter, VARTYPE type,
                                             const wchar_t* type_name, T VARIANT::*member) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!value) return Reporter()->ReportNullPointer(L"GetAttribute", parameter, L"");
  CVariant converted;
  RETURN_IF_FAILED(GetConvertedAttribute(attribute, type, type_name, &converted));
  *value = converted.*member;
  return S_OK;
}

// The temporary or a null goes down, so a null `value` is reported inside as pbValue and returns
// before it is written. VARIANT_TRUE is -1, so any nonzero answer counts as true.
HRESULT CVisaComSession::GetAttribute(LONG attribute, bool* value) {
  VARIANT_BOOL on = VARIANT_FALSE;
  RETURN_IF_FAILED(GetNumericAttribute(attribute, value ? &on : nullptr, L"pbValue", VT_BOOL, L"boolean",
                                       &VARIANT::boolVal));
  *value = on != 0;
  return S_OK;
}

HRESULT CVisaComSession::GetAttribute(LONG attribute, ULONGLONG* value) {
  return GetNumericAttribute(attribute, value, L"pullValue", VT_UI8, L"UINT64", &VARIANT::ullVal);
}

HRESULT CVisaComSession::GetAttribute(LONG attribute, ULONG* value) {
  return GetNumericAttribute(attribute, value, L"pulValue", VT_UI4, L"UINT32", &VARIANT::ulVal);
}

HRESULT CVisaComSession::GetAttribute(LONG attribute, USHORT* value) {
  return GetNumericAttribute(attribute, value, L"pusValue", VT_UI2, L"UINT16", &VARIANT::uiVal);
}

HRESULT CVisaComSession::GetAttribute(LONG attribute, BYTE* value) {
  return GetNumericAttribute(attribute, value, L"puchValue", VT_UI1, L"UINT8", &VARIANT::bVal);
}

// The variant goes to the component as given and is not cleared after; the callers below pass
// numeric variants only, which own nothing.
HRESULT CVisaComSession::SetVariantAttribute(LONG attribute, const VARIANT& value) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  return session_->SetAttribute(attribute, value);
}

HRESULT CVisaComSession::SetAttribute(LONG attribute, const std::wstring& value) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  CVariant text;
  // The length is taken from the string, so embedded null characters are kept, and an empty string
  // still yields a non-null zero-length string, which is sent rather than reported as out of
  // memory.
  text.bstrVal = SysAllocStringLen(value.data(), static_cast<ULONG>(value.size()));
  if (!text.bstrVal) return Reporter()->ReportOutOfMemory(L"");
  text.vt = VT_BSTR;
  return session_->SetAttribute(attribute, text);
}

namespace {

VARIANT Int32Variant(LONG bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = bits;
  return v;
}

}  // namespace

// A switch goes as the integer 1 or 0, not as an automation boolean (-1).
HRESULT CVisaComSession::SetAttribute(LONG attribute, bool value) {
  return SetVariantAttribute(attribute, Int32Variant(value ? 1 : 0));
}

HRESULT CVisaComSession::SetAttribute(LONG attribute, ULONGLONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I8;
  v.llVal = static_cast<LONGLONG>(value);
  return SetVariantAttribute(attribute, v);
}

HRESULT CVisaComSession::SetAttribute(LONG attribute, ULONG value) {
  // 0xFFFFFFFF goes as the VT_I4 -1, the same bits KeepSignedBits takes back on reading.
  return SetVariantAttribute(attribute, Int32Variant(static_cast<LONG>(value)));
}

HRESULT CVisaComSession::SetAttribute(LONG attribute, USHORT value) {
  // Widened by value, so 0xFFFF goes as 65535, not as -1.
  return SetVariantAttribute(attribute, Int32Variant(value));
}

HRESULT CVisaComSession::SetAttribute(LONG attribute, BYTE value) {
  return SetVariantAttribute(attribute, Int32Variant(value));
}

HRESULT CVisaComSession::SetProtocol(LONG protocol) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  SHORT visa_com = 0;
  RETURN_IF_FAILED(IoProtocolToVisaCom(protocol, &visa_com, *Reporter()));
  return message_->put_IOProtocol(visa_com);
}

HRESULT CVisaComSession::GetProtocol(LONG* protocol) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!protocol) return Reporter()->ReportNullPointer(L"GetProtocol", L"peProtocol", L"");
  SHORT visa_com = 0;
  RETURN_IF_FAILED(message_->get_IOProtocol(&visa_com));
  return IoProtocolFromVisaCom(visa_com, protocol, *Reporter());
}

// HRESULT and LONG are the same 32-bit type, so the last status is copied bit for bit and failure
// statuses come back negative; *status is written only when the query succeeds.
HRESULT CVisaComSession::GetLastStatus(LONG* status) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!status) return Reporter()->ReportNullPointer(L"GetLastStatus", L"pStatus", L"");
  HRESULT last = S_OK;
  RETURN_IF_FAILED(session_->get_LastStatus(&last));
  *status = last;
  return S_OK;
}

// `get` names one of IVisaSession's string properties; `text` receives a copy only on success and
// is left as it was otherwise.
HRESULT CVisaComSession::GetSessionText(HRESULT (IVisaSession::*get)(BSTR*), std::wstring& text) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  CBstr value;
  RETURN_IF_FAILED((session_.Get()->*get)(value.ReleaseAndGetAddressOf()));
  text = value.Str();
  return S_OK;
}

// The component gives 16-bit numbers as SHORT; the cast restores the unsigned value, so -1 comes
// back as 65535. `method` and `parameter` only name the null out-pointer in the report.
HRESULT CVisaComSession::GetSessionNumber(HRESULT (IVisaSession::*get)(SHORT*), USHORT* number,
                                          const wchar_t* method, const wchar_t* parameter) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!number) return Reporter()->ReportNullPointer(method, parameter, L"");
  SHORT value = 0;
  RETURN_IF_FAILED((session_.Get()->*get)(&value));
  *number = static_cast<USHORT>(value);
  return S_OK;
}

HRESULT CVisaComSession::GetResourceName(std::wstring& name) {
  return GetSessionText(&IVisaSession::get_ResourceName, name);
}

HRESULT CVisaComSession::GetInterfaceName(std::wstring& name) {
  return GetSessionText(&IVisaSession::get_HardwareInterfaceName, name);
}

HRESULT CVisaComSession::GetInterfaceType(LONG* type) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!type) return Reporter()->ReportNullPointer(L"GetInterfaceType", L"peType", L"");
  SHORT visa_com_type = 0;
  RETURN_IF_FAILED(session_->get_HardwareInterfaceType(&visa_com_type));
  *type = InterfaceTypeFromVisaCom(visa_com_type);
  return S_OK;
}

HRESULT CVisaComSession::GetInterfaceNumber(USHORT* number) {
  return GetSessionNumber(&IVisaSession::get_HardwareInterfaceNumber, number, L"GetInterfaceNumber", L"pusNumber");
}

HRESULT CVisaComSession::GetResourceClass(std::wstring& resource_class) {
  return GetSessionText(&IVisaSession::get_ResourceClass, resource_class);
}

HRESULT CVisaComSession::GetManufacturerName(std::wstring& name) {
  return GetSessionText(&IVisaSession::get_ResourceManufacturerName, name);
}

HRESULT CVisaComSession::GetManufacturerId(USHORT* id) {
  return GetSessionNumber(&IVisaSession::get_ResourceManufacturerID, id, L"GetManufacturerId", L"pusId");
}
