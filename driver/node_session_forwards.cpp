// The command layer's forwards to the session: the same operation with the
// same arguments, but for the variant forms, which pick the typed operation
// or element-type code by the variant's type, and the buffer mask.
#include "driver/node_commands.h"

#include <type_traits>

#include "contracts/io_element_types.h"
#include "formattedio/size_families.h"
#include "iosession/i_io_session.h"

namespace {

// The session's code of the element type of the set whose SAFEARRAY type is `vt`.
template <IoElementSet kSet>
bool ElementTypeCodeOf(VARTYPE vt, LONG* code) {
  // The first type whose SAFEARRAY type equals vt wins. *code is written only then, and left alone
  // when no type in the set matches.
  bool found = false;
  ForEachIoElementType<kSet>([&]<class T>(std::type_identity<T>) {
    // The visitor reaches every type of the set; after a match, each later call returns at once.
    if (found || CFormattedIo::kSafeArrayVt<T> != vt) return;
    *code = kIoElementCode<T>;
    found = true;
  });
  return found;
}

// The array an array variant holds, through its reference for VT_BYREF.
HRESULT ArrayOf(const VARIANT& value, SAFEARRAY** array) {
  // A variant that is not an array is rejected before its value fields are read.
  if ((value.vt & VT_ARRAY) == 0) return E_INVALIDARG;
  if ((value.vt & VT_BYREF) == 0) {
    *array = value.parray;
    return S_OK;
  }
  // A VT_BYREF array whose reference is null is refused rather than dereferenced.
  if (!value.byref) return E_INVALIDARG;
  *array = *static_cast<SAFEARRAY* const*>(value.byref);
  return S_OK;
}

// Hands an array that was read to the caller's variant as VT_ARRAY of its
// element type; the read has happened, so a null variant only loses it.
HRESULT StoreArray(HRESULT read, CSafeArray& array, VARTYPE requested, VARIANT* values) {
  // A failed read is reported before a null variant is, so E_POINTER only comes after a read that
  // succeeded.
  if (FAILED(read)) return read;
  if (!values) return E_POINTER;
  VARTYPE vt = requested;
  // The array's own element type labels the variant when there is an array; otherwise the
  // requested type does.
  if (array.Get()) SafeArrayGetVartype(array.Get(), &vt);
  // Whatever the variant held is released before it is overwritten.
  VariantClear(values);
  values->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  // The detached array becomes the variant's parray.
  values->parray = array.Detach();
  return read;
}

}  // namespace

HRESULT CNodeCommands::WriteString(const wchar_t* text, bool flush, LONG timeout) {
  return GetIoSession()->WriteString(text, flush, timeout);
}

HRESULT CNodeCommands::WriteNumber(const VARIANT& value, bool flush, LONG timeout) {
  IIoSession* session = GetIoSession();
  // Each case reads the union field that matches vt and calls the overload of that type. For
  // example, VT_I2 holding 5 writes SHORT 5. Any other vt, including VT_BYREF forms, is
  // E_INVALIDARG.
  switch (value.vt) {
    case VT_UI1: return session->WriteNumber(value.bVal, flush, timeout);
    case VT_I2: return session->WriteNumber(value.iVal, flush, timeout);
    case VT_I4: return session->WriteNumber(value.lVal, flush, timeout);
    case VT_R4: return session->WriteNumber(value.fltVal, flush, timeout);
    case VT_R8: return session->WriteNumber(value.dblVal, flush, timeout);
    default: return E_INVALIDARG;
  }
}

template <NodeForwardedNumber T>
HRESULT CNodeCommands::WriteNumber(T value, bool flush, LONG timeout) {
  return GetIoSession()->WriteNumber(value, flush, timeout);
}

HRESULT CNodeCommands::WriteList(const VARIANT& values, const std::wstring& separator, bool flush, LONG timeout) {
  SAFEARRAY* array = nullptr;
  // ArrayOf rejects a non-array variant before the session is reached.
  RETURN_IF_FAILED(ArrayOf(values, &array));
  return GetIoSession()->WriteList(array, separator, flush, timeout);
}

HRESULT CNodeCommands::WriteList(SAFEARRAY* array, LONG, const std::wstring& separator, bool flush, LONG timeout) {
  return GetIoSession()->WriteList(array, separator, flush, timeout);
}

template <NodeForwardedNumber T>
HRESULT CNodeCommands::WriteList(const T* values, LONG count, const std::wstring& separator, bool flush,
                                 LONG timeout) {
  return GetIoSession()->WriteList(values, count, separator, flush, timeout);
}

HRESULT CNodeCommands::WriteBlock(const std::wstring& command, SAFEARRAY* array, bool flush, LONG timeout) {
  return GetIoSession()->WriteBlock(command, array, flush, timeout);
}

HRESULT CNodeCommands::WriteBlock(const std::wstring& command, const VARIANT& values, bool flush, LONG timeout) {
  SAFEARRAY* array = nullptr;
  // Same unwrapping as WriteList: by value or through a non-null reference.
  RETURN_IF_FAILED(ArrayOf(values, &array));
  return GetIoSession()->WriteBlock(command, array, flush, timeout);
}

template <NodeBlockElement T>
HRESULT CNodeCommands::WriteBlock(const std::wstring& command, const T* values, LONG count, bool flush,
                                  LONG timeout) {
  return GetIoSession()->WriteBlock(command, values, count, flush, timeout);
}

HRESULT CNodeCommands::ReadString(std::wstring* text, LONG timeout) { return GetIoSession()->ReadString(text, timeout); }
HRESULT CNodeCommands::ReadString(BSTR* text, LONG timeout) { return GetIoSession()->ReadString(text, timeout); }

HRESULT CNodeCommands::ReadNumber(VARIANT* value, bool flush_to_end, LONG timeout) {
  // The read always goes through a double, whatever type the variant held before.
  double number = 0;
  const HRESULT hr = GetIoSession()->ReadNumber(&number, flush_to_end, timeout);
  if (FAILED(hr)) return hr;
  // Null is checked only after the read, so the reply is consumed either way.
  if (!value) return E_POINTER;
  // A VT_I4 variant, for example, is cleared and comes back as VT_R8.
  VariantClear(value);
  value->vt = VT_R8;
  value->dblVal = number;
  return hr;
}

template <NodeForwardedNumber T>
HRESULT CNodeCommands::ReadNumber(T* value, bool flush_to_end, LONG timeout) {
  return GetIoSession()->ReadNumber(value, flush_to_end, timeout);
}

HRESULT CNodeCommands::ReadList(SAFEARRAY** array, VARTYPE element_type, const std::wstring& separators,
                                LONG timeout) {
  LONG code = 0;
  // The list set, unlike the number set, admits VT_BSTR. An unknown type is E_INVALIDARG before
  // any read.
  if (!ElementTypeCodeOf<IoElementSet::kListElements>(element_type, &code)) return E_INVALIDARG;
  return GetIoSession()->ReadList(array, code, separators, timeout);
}

HRESULT CNodeCommands::ReadList(VARIANT* values, VARTYPE element_type, const std::wstring& separators,
                                LONG timeout) {
  // The session fills the empty holder; StoreArray then moves the result into the caller's
  // variant.
  CSafeArray array;
  return StoreArray(ReadList(array.ReleaseAndGetAddressOf(), element_type, separators, timeout), array,
                    element_type, values);
}

HRESULT CNodeCommands::ReadList(BSTR* values, LONG count, LONG* ret_count, const std::wstring& separators,
                                LONG timeout) {
  return GetIoSession()->ReadList(values, count, ret_count, separators, timeout);
}

template <NodeForwardedNumber T>
HRESULT CNodeCommands::ReadList(T* values, LONG count, LONG* ret_count, const std::wstring& separators,
                                LONG timeout) {
  return GetIoSession()->ReadList(values, count, ret_count, separators, timeout);
}

HRESULT CNodeCommands::ReadBlock(SAFEARRAY** array, VARTYPE element_type, bool seek_header, bool flush_to_end,
                                 LONG timeout) {
  LONG code = 0;
  // Blocks use the number set, so VT_BSTR is E_INVALIDARG here.
  if (!ElementTypeCodeOf<IoElementSet::kNumbers>(element_type, &code)) return E_INVALIDARG;
  return GetIoSession()->ReadBlock(array, code, seek_header, flush_to_end, timeout);
}

HRESULT CNodeCommands::ReadBlock(VARIANT* values, VARTYPE element_type, bool seek_header, bool flush_to_end,
                                 LONG timeout) {
  // Same hand-over as the list variant form, with the block's flags passed through.
  CSafeArray array;
  return StoreArray(ReadBlock(array.ReleaseAndGetAddressOf(), element_type, seek_header, flush_to_end, timeout),
                    array, element_type, values);
}

template <NodeForwardedNumber T>
HRESULT CNodeCommands::ReadBlock(T* values, LONG count, LONG* ret_count, bool seek_header, bool flush_to_end,
                                 LONG timeout) {
  return GetIoSession()->ReadBlock(values, count, ret_count, seek_header, flush_to_end, timeout);
}

HRESULT CNodeCommands::FlushWrite(bool send_end, LONG timeout) { return GetIoSession()->FlushWrite(send_end, timeout); }
HRESULT CNodeCommands::FlushRead(LONG timeout) { return GetIoSession()->FlushRead(timeout); }

HRESULT CNodeCommands::SetBufferSize(LONG mask, LONG size) {
  // The session's own codes: 0 the read side, 1 the write side, 2 both.
  constexpr struct {
    LONG mask;
    LONG sides;
  } kMasks[] = {{16, 0}, {32, 1}, {48, 2}};
  for (const auto& m : kMasks) {
    if (m.mask == mask) return GetIoSession()->SetBufferSize(m.sides, size);
  }
  return E_INVALIDARG;
}

// The templates are defined in this file, so the five forwarded members are instantiated here for
// each NodeForwardedNumber type.
#define VQ_NODE_FORWARDED_NUMBER(T)                                                                        \
  template HRESULT CNodeCommands::WriteNumber<T>(T, bool, LONG);                                          \
  template HRESULT CNodeCommands::WriteList<T>(const T*, LONG, const std::wstring&, bool, LONG);           \
  template HRESULT CNodeCommands::ReadNumber<T>(T*, bool, LONG);                                           \
  template HRESULT CNodeCommands::ReadList<T>(T*, LONG, LONG*, const std::wstring&, LONG);                \
  template HRESULT CNodeCommands::ReadBlock<T>(T*, LONG, LONG*, bool, bool, LONG);
// These three types are exactly those NodeForwardedNumber admits.
VQ_NODE_FORWARDED_NUMBER(BYTE)
VQ_NODE_FORWARDED_NUMBER(LONG)
VQ_NODE_FORWARDED_NUMBER(double)
#undef VQ_NODE_FORWARDED_NUMBER

#define VQ_NODE_BLOCK_ELEMENT(T) \
  template HRESULT CNodeCommands::WriteBlock<T>(const std::wstring&, const T*, LONG, bool, LONG);
VQ_NODE_BLOCK_ELEMENT(BYTE)
VQ_NODE_BLOCK_ELEMENT(SHORT)
VQ_NODE_BLOCK_ELEMENT(LONG)
VQ_NODE_BLOCK_ELEMENT(double)
#undef VQ_NODE_BLOCK_ELEMENT
