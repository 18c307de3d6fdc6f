// CVisaComSession: register and memory access through VISA-COM's register
// and shared-register interfaces. Checks run in a fixed order, each ending the
// call: the session open, a null out-pointer or buffer, the interface held,
// the refused forms, the 32-bit offset limit, the translations.
#include <algorithm>
#include <cstring>

#include "iosession/visa_com_session.h"
#include "iosession/visa_value_translations.h"

// VISA-COM's operations of one width and the texts of its buffer forms.
struct VisaRegisterWidth {
  // Method names for null-pointer reports of the array and buffer forms.
  const wchar_t* move_in;
  const wchar_t* move_out;
  // The array operations of this width, called through the member pointers by MoveInArray and
  // MoveOutArray.
  HRESULT (IRegister::*in)(SHORT, LONG, LONG, SAFEARRAY**);
  HRESULT (IRegister::*out)(SHORT, LONG, LONG, SAFEARRAY*);
  // The element type for arrays MoveOutBuffer creates; element_size is both the shape ElementsOf
  // demands and the byte factor of every copy.
  VARTYPE vt;
  ULONG element_size;
  // Report texts for a failed copy in, allocation and copy out.
  const wchar_t* copy_in_failure;
  const wchar_t* allocate_failure;
  const wchar_t* copy_out_failure;
};

namespace {

// Stringizing and pasting build each width from its bit count: 16 gives L"MoveIn16",
// &IRegister::MoveIn16, and texts such as L"MoveOut16 could not allocate SAFEARRAY."
#define VQ_REGISTER_WIDTH(bits, vt, size)                                                                          \
  VisaRegisterWidth {                                                                                              \
    L"MoveIn" #bits, L"MoveOut" #bits, &IRegister::MoveIn##bits, &IRegister::MoveOut##bits, vt, size,              \
        L"MoveIn" #bits L" function failed to copy data into the user buffer.",                                    \
        L"MoveOut" #bits L" could not allocate SAFEARRAY.", L"MoveOut" #bits L" could not copy data to SAFEARRAY." \
  }
// Three widths only; every 64-bit form is refused before any of these is needed.
const VisaRegisterWidth kWidth8 = VQ_REGISTER_WIDTH(8, VT_UI1, 1);
const VisaRegisterWidth kWidth16 = VQ_REGISTER_WIDTH(16, VT_UI2, 2);
const VisaRegisterWidth kWidth32 = VQ_REGISTER_WIDTH(32, VT_UI4, 4);
#undef VQ_REGISTER_WIDTH

// The largest LONG: VISA-COM takes offsets as LONG, so 0x80000000 would turn negative in the cast.
constexpr ULONGLONG kMaxVisaComOffset = 0x7FFFFFFF;

constexpr const wchar_t* kNoRegister = L"The VISA-COM session does not support register-based operations.";
constexpr const wchar_t* kNoSharedRegister =
    L"The VISA-COM session does not support shared memory register-based operations.";
constexpr const wchar_t* kNo64Bit = L"The VISA-COM session does not support 64-bit register-based operations.";

// The number of elements of a one-dimensional array of `element_size` bytes,
// or -1 when the array is not one.
LONG ElementsOf(SAFEARRAY* array, ULONG element_size) {
  // Null, a multidimensional array or one of another element size all give -1, so a 16-bit move
  // cannot copy from a byte array.
  if (!array || array->cDims != 1 || array->cbElements != element_size) return -1;
  // The count is capped at the largest LONG so the cast stays non-negative, e.g. 0x80000000
  // elements gives 0x7FFFFFFF.
  return static_cast<LONG>(std::min<ULONG>(array->rgsabound[0].cElements, 0x7FFFFFFF));
}

}  // namespace

// A null `parameter` means the call has no pointer to check, and `method` is then unused;
// otherwise a null pointer is reported under both names before the register interface is tested.
HRESULT CVisaComSession::CheckRegisterCall(const void* pointer, const wchar_t* method, const wchar_t* parameter) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (parameter && !pointer) return Reporter()->ReportNullPointer(method, parameter, L"");
  if (!register_) return Reporter()->ReportIoError(kNoRegister);
  return S_OK;
}

// The usual checks run first, so a closed session, a null pointer or a missing register interface
// is reported instead; when they all pass, the call is refused with the 64-bit text.
HRESULT CVisaComSession::Refuse64Bit(const void* pointer, const wchar_t* method, const wchar_t* parameter) {
  RETURN_IF_FAILED(CheckRegisterCall(pointer, method, parameter));
  return Reporter()->ReportIoError(kNo64Bit);
}

// The limit is inclusive: 0x7FFFFFFF passes and 0x80000000 is reported.
HRESULT CVisaComSession::CheckOffset(ULONGLONG offset) {
  if (offset <= kMaxVisaComOffset) return S_OK;
  return Reporter()->ReportIoError(L"Address space offset is greater than the 32-bit maximum value supported by VISA-COM.");
}

// The offset is checked before the space is translated, so an oversized offset is reported first;
// after the check the cast keeps the value.
HRESULT CVisaComSession::Locate(LONG space, ULONGLONG offset, SHORT* visa_space, LONG* visa_offset) {
  RETURN_IF_FAILED(CheckOffset(offset));
  RETURN_IF_FAILED(AddressSpaceToVisaCom(space, visa_space, *Reporter()));
  *visa_offset = static_cast<LONG>(offset);
  return S_OK;
}

// `value` doubles as the pointer checked and the target the component writes, so nothing is copied
// here.
template <class T>
HRESULT CVisaComSession::RegisterIn(HRESULT (IRegister::*in)(SHORT, LONG, T*), const wchar_t* method,
                                   const wchar_t* parameter, LONG space, ULONGLONG offset, T* value) {
  RETURN_IF_FAILED(CheckRegisterCall(value, method, parameter));
  SHORT visa_space = 0;
  LONG visa_offset = 0;
  RETURN_IF_FAILED(Locate(space, offset, &visa_space, &visa_offset));
  return (register_.Get()->*in)(visa_space, visa_offset, value);
}

// A write has no out-pointer, so both names are null and only the session and interface are
// checked.
template <class T>
HRESULT CVisaComSession::RegisterOut(HRESULT (IRegister::*out)(SHORT, LONG, T), const wchar_t* method, LONG space,
                                    ULONGLONG offset, T value) {
  RETURN_IF_FAILED(CheckRegisterCall(nullptr, method, nullptr));
  SHORT visa_space = 0;
  LONG visa_offset = 0;
  RETURN_IF_FAILED(Locate(space, offset, &visa_space, &visa_offset));
  return (register_.Get()->*out)(visa_space, visa_offset, value);
}

HRESULT CVisaComSession::In8(LONG space, ULONGLONG offset, BYTE* value) {
  return RegisterIn(&IRegister::In8, L"In8", L"puVal", space, offset, value);
}
HRESULT CVisaComSession::In16(LONG space, ULONGLONG offset, SHORT* value) {
  return RegisterIn(&IRegister::In16, L"In16", L"psVal", space, offset, value);
}
HRESULT CVisaComSession::In32(LONG space, ULONGLONG offset, LONG* value) {
  return RegisterIn(&IRegister::In32, L"In32", L"plVal", space, offset, value);
}
// The out-pointer is not checked: these forms pass no name, and none of their arguments is used.
HRESULT CVisaComSession::In64(LONG, ULONGLONG, ULONGLONG*) { return Refuse64Bit(nullptr, L"In64", nullptr); }

HRESULT CVisaComSession::Out8(LONG space, ULONGLONG offset, BYTE value) {
  return RegisterOut(&IRegister::Out8, L"Out8", space, offset, value);
}
HRESULT CVisaComSession::Out16(LONG space, ULONGLONG offset, SHORT value) {
  return RegisterOut(&IRegister::Out16, L"Out16", space, offset, value);
}
HRESULT CVisaComSession::Out32(LONG space, ULONGLONG offset, LONG value) {
  return RegisterOut(&IRegister::Out32, L"Out32", space, offset, value);
}
HRESULT CVisaComSession::Out64(LONG, ULONGLONG, ULONGLONG) { return Refuse64Bit(nullptr, L"Out64", nullptr); }

// --- Moves -----------------------------------------------------------------

HRESULT CVisaComSession::MoveInArray(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count,
                                     SAFEARRAY** array) {
  // count goes to the component unchecked; the component writes the resulting array into *array.
  RETURN_IF_FAILED(CheckRegisterCall(array, width.move_in, L"ppsaBuf"));
  SHORT visa_space = 0;
  LONG visa_offset = 0;
  RETURN_IF_FAILED(Locate(space, offset, &visa_space, &visa_offset));
  return (register_.Get()->*width.in)(visa_space, visa_offset, count, array);
}

// Receiving into a local means `array` changes only on success, when it takes over the received
// array; any failure leaves it as it was.
HRESULT CVisaComSession::MoveInObject(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count,
                                      CSafeArray& array) {
  CSafeArray received;
  RETURN_IF_FAILED(MoveInArray(width, space, offset, count, received.ReleaseAndGetAddressOf()));
  *array.ReleaseAndGetAddressOf() = received.Detach();
  return S_OK;
}

HRESULT CVisaComSession::MoveInBuffer(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count,
                                      void* buffer) {
  // This check names the buffer as pBuf; MoveInArray's own pointer check then passes, since the
  // local's address is never null.
  RETURN_IF_FAILED(CheckRegisterCall(buffer, width.move_in, L"pBuf"));
  CSafeArray received;
  RETURN_IF_FAILED(MoveInArray(width, space, offset, count, received.ReleaseAndGetAddressOf()));
  // Only what the component returned is copied; the rest of the buffer stays.
  const LONG elements = ElementsOf(received.Get(), width.element_size);
  void* data = nullptr;
  // A null, misshaped or unlockable result is reported as a failed copy; on a failed lock nothing
  // is unlocked.
  if (elements < 0 || FAILED(SafeArrayAccessData(received.Get(), &data))) {
    return Reporter()->ReportIoError(width.copy_in_failure);
  }
  // The copy is the smaller of the asked count, negative taken as 0, and what arrived: asking 10
  // at width 32 and getting 6 copies 24 bytes; asking -3 copies nothing.
  const LONG copied = std::min<LONG>(std::max<LONG>(count, 0), elements);
  if (copied > 0) std::memcpy(buffer, data, static_cast<size_t>(copied) * width.element_size);
  SafeArrayUnaccessData(received.Get());
  return S_OK;
}

HRESULT CVisaComSession::MoveOutArray(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count,
                                      SAFEARRAY* array) {
  RETURN_IF_FAILED(CheckRegisterCall(array, width.move_out, L"psaBuf"));
  SHORT visa_space = 0;
  LONG visa_offset = 0;
  RETURN_IF_FAILED(Locate(space, offset, &visa_space, &visa_offset));
  return (register_.Get()->*width.out)(visa_space, visa_offset, count, array);
}

HRESULT CVisaComSession::MoveOutBuffer(const VisaRegisterWidth& width, LONG space, ULONGLONG offset, LONG count,
                                       const void* buffer) {
  RETURN_IF_FAILED(CheckRegisterCall(buffer, width.move_out, L"pBuf"));
  // A negative count gets no array and is reported as an allocation failure; 0 gives an empty
  // array that still goes to the component.
  CSafeArray array(count < 0 ? nullptr : SafeArrayCreateVector(width.vt, 0, static_cast<ULONG>(count)));
  if (!array.Get()) return Reporter()->ReportIoError(width.allocate_failure);
  void* data = nullptr;
  // A failed lock is reported as a failed copy to the array.
  if (FAILED(SafeArrayAccessData(array.Get(), &data))) return Reporter()->ReportIoError(width.copy_out_failure);
  // count elements of `buffer` are read, count times element_size bytes.
  if (count > 0) std::memcpy(data, buffer, static_cast<size_t>(count) * width.element_size);
  SafeArrayUnaccessData(array.Get());
  // The array is this form's own: the component's success code stays with it.
  RETURN_IF_FAILED(MoveOutArray(width, space, offset, count, array.Get()));
  return S_OK;
}

HRESULT CVisaComSession::MoveIn8(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) {
  return MoveInObject(kWidth8, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) {
  return MoveInArray(kWidth8, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn8(LONG space, ULONGLONG offset, LONG count, BYTE* buffer) {
  return MoveInBuffer(kWidth8, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveIn16(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) {
  return MoveInObject(kWidth16, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) {
  return MoveInArray(kWidth16, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn16(LONG space, ULONGLONG offset, LONG count, USHORT* buffer) {
  return MoveInBuffer(kWidth16, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveIn32(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) {
  return MoveInObject(kWidth32, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) {
  return MoveInArray(kWidth32, space, offset, count, array);
}
HRESULT CVisaComSession::MoveIn32(LONG space, ULONGLONG offset, LONG count, ULONG* buffer) {
  return MoveInBuffer(kWidth32, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveIn64(LONG, ULONGLONG, LONG, CSafeArray&) {
  return Refuse64Bit(nullptr, L"MoveIn64", nullptr);
}
HRESULT CVisaComSession::MoveIn64(LONG, ULONGLONG, LONG, SAFEARRAY** array) {
  return Refuse64Bit(array, L"MoveIn64", L"ppsaBuf");
}
HRESULT CVisaComSession::MoveIn64(LONG, ULONGLONG, LONG, ULONGLONG* buffer) {
  return Refuse64Bit(buffer, L"MoveIn64", L"pBuf");
}

HRESULT CVisaComSession::MoveOut8(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) {
  return MoveOutArray(kWidth8, space, offset, count, array.Get());
}
HRESULT CVisaComSession::MoveOut8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) {
  return MoveOutArray(kWidth8, space, offset, count, array);
}
HRESULT CVisaComSession::MoveOut8(LONG space, ULONGLONG offset, LONG count, const BYTE* buffer) {
  return MoveOutBuffer(kWidth8, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveOut16(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) {
  return MoveOutArray(kWidth16, space, offset, count, array.Get());
}
HRESULT CVisaComSession::MoveOut16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) {
  return MoveOutArray(kWidth16, space, offset, count, array);
}
HRESULT CVisaComSession::MoveOut16(LONG space, ULONGLONG offset, LONG count, const USHORT* buffer) {
  return MoveOutBuffer(kWidth16, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveOut32(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) {
  return MoveOutArray(kWidth32, space, offset, count, array.Get());
}
HRESULT CVisaComSession::MoveOut32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) {
  return MoveOutArray(kWidth32, space, offset, count, array);
}
HRESULT CVisaComSession::MoveOut32(LONG space, ULONGLONG offset, LONG count, const ULONG* buffer) {
  return MoveOutBuffer(kWidth32, space, offset, count, buffer);
}
HRESULT CVisaComSession::MoveOut64(LONG, ULONGLONG, LONG, const CSafeArray&) {
  return Refuse64Bit(nullptr, L"MoveOut64", nullptr);
}
HRESULT CVisaComSession::MoveOut64(LONG, ULONGLONG, LONG, SAFEARRAY* array) {
  return Refuse64Bit(array, L"MoveOut64", L"psaBuf");
}
HRESULT CVisaComSession::MoveOut64(LONG, ULONGLONG, LONG, const ULONGLONG* buffer) {
  return Refuse64Bit(buffer, L"MoveOut64", L"pBuf");
}

// Both offsets are checked before any translation, then source space, source width, destination
// space and destination width are translated in that order; the first failure ends the call and
// `length` passes unchanged.
HRESULT CVisaComSession::Move(LONG source_space, ULONGLONG source_offset, LONG source_width,
                              LONG destination_space, ULONGLONG destination_offset, LONG destination_width,
                              LONG length) {
  RETURN_IF_FAILED(CheckRegisterCall(nullptr, L"Move", nullptr));
  RETURN_IF_FAILED(CheckOffset(source_offset));
  RETURN_IF_FAILED(CheckOffset(destination_offset));
  SHORT visa_source_space = 0, visa_source_width = 0, visa_destination_space = 0, visa_destination_width = 0;
  RETURN_IF_FAILED(AddressSpaceToVisaCom(source_space, &visa_source_space, *Reporter()));
  RETURN_IF_FAILED(DataWidthToVisaCom(source_width, &visa_source_width, *Reporter()));
  RETURN_IF_FAILED(AddressSpaceToVisaCom(destination_space, &visa_destination_space, *Reporter()));
  RETURN_IF_FAILED(DataWidthToVisaCom(destination_width, &visa_destination_width, *Reporter()));
  // The casts keep the offsets' values, since both passed CheckOffset.
  return register_->Move(visa_source_space, static_cast<LONG>(source_offset), visa_source_width,
                         visa_destination_space, static_cast<LONG>(destination_offset), visa_destination_width,
                         length);
}

// Only the job ID pointer is checked, along with the session and interface, before the refusal;
// *job_id is not written.
HRESULT CVisaComSession::MoveAsync(LONG, ULONGLONG, LONG, LONG, ULONGLONG, LONG, LONG, LONG* job_id) {
  RETURN_IF_FAILED(CheckRegisterCall(job_id, L"MoveAsync", L"pJobId"));
  return Reporter()->ReportIoError(L"The VISA-COM session does not support the MoveAsync operation.");
}

// --- Byte order and increments ---------------------------------------------

HRESULT CVisaComSession::SetRegisterSwitch(HRESULT (IRegister::*put)(VARIANT_BOOL), bool on) {
  // No pointer is involved, so only the session and the register interface are checked.
  RETURN_IF_FAILED(CheckRegisterCall(nullptr, nullptr, nullptr));
  return (register_.Get()->*put)(ToVariantBool(on));
}

HRESULT CVisaComSession::GetRegisterSwitch(HRESULT (IRegister::*get)(VARIANT_BOOL*), bool* on,
                                           const wchar_t* method) {
  // Both byte-order getters report a null pointer as pbBigEndian; the switch is written only after
  // the component answers.
  RETURN_IF_FAILED(CheckRegisterCall(on, method, L"pbBigEndian"));
  VARIANT_BOOL value = VARIANT_FALSE;
  RETURN_IF_FAILED((register_.Get()->*get)(&value));
  *on = value != 0;
  return S_OK;
}

HRESULT CVisaComSession::SetRegisterIncrement(HRESULT (IRegister::*put)(LONG), LONG increment) {
  RETURN_IF_FAILED(CheckRegisterCall(nullptr, nullptr, nullptr));
  return (register_.Get()->*put)(increment);
}

HRESULT CVisaComSession::GetRegisterIncrement(HRESULT (IRegister::*get)(LONG*), LONG* increment,
                                              const wchar_t* method) {
  RETURN_IF_FAILED(CheckRegisterCall(increment, method, L"plIncrement"));
  // The component writes *increment directly, after the null check under plIncrement.
  return (register_.Get()->*get)(increment);
}

HRESULT CVisaComSession::SetSourceBigEndian(bool big_endian) {
  return SetRegisterSwitch(&IRegister::put_SourceBigEndian, big_endian);
}
HRESULT CVisaComSession::GetSourceBigEndian(bool* big_endian) {
  return GetRegisterSwitch(&IRegister::get_SourceBigEndian, big_endian, L"GetSourceBigEndian");
}
HRESULT CVisaComSession::SetDestinationBigEndian(bool big_endian) {
  return SetRegisterSwitch(&IRegister::put_DestinationBigEndian, big_endian);
}
HRESULT CVisaComSession::GetDestinationBigEndian(bool* big_endian) {
  return GetRegisterSwitch(&IRegister::get_DestinationBigEndian, big_endian, L"GetDestinationBigEndian");
}
HRESULT CVisaComSession::SetSourceIncrement(LONG increment) {
  return SetRegisterIncrement(&IRegister::put_SourceIncrement, increment);
}
HRESULT CVisaComSession::GetSourceIncrement(LONG* increment) {
  return GetRegisterIncrement(&IRegister::get_SourceIncrement, increment, L"GetSourceIncrement");
}
HRESULT CVisaComSession::SetDestinationIncrement(LONG increment) {
  return SetRegisterIncrement(&IRegister::put_DestinationIncrement, increment);
}
HRESULT CVisaComSession::GetDestinationIncrement(LONG* increment) {
  return GetRegisterIncrement(&IRegister::get_DestinationIncrement, increment, L"GetDestinationIncrement");
}

// --- Shared memory ---------------------------------------------------------

HRESULT CVisaComSession::AllocateMemory(ULONGLONG size, ULONGLONG* offset) {
  // Shared memory needs the shared-register interface, not the register one, so this path skips
  // CheckRegisterCall; the order is open session, null pointer, interface, size.
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!offset) return Reporter()->ReportNullPointer(L"AllocateMemory", L"pullOffset", L"");
  if (!shared_register_) return Reporter()->ReportIoError(kNoSharedRegister);
  // The size must fit a LONG too and is held to the offset limit, reported with the offset text:
  // 0x80000000 bytes is refused.
  RETURN_IF_FAILED(CheckOffset(size));
  LONG allocated = 0;
  // The allocated offset comes back as a LONG; -16 becomes the offset 0xFFFFFFF0, not
  // 0xFFFFFFFFFFFFFFF0.
  RETURN_IF_FAILED(shared_register_->AllocateMemory(static_cast<LONG>(size), &allocated));
  // Zero-extended, so that FreeMemory takes back what it was given.
  *offset = static_cast<ULONG>(allocated);
  return S_OK;
}

HRESULT CVisaComSession::FreeMemory(ULONGLONG offset) {
  RETURN_IF_FAILED(CheckVisaComOpen());
  if (!shared_register_) return Reporter()->ReportIoError(kNoSharedRegister);
  // Any offset AllocateMemory gave (32 bits, zero-extended) goes back.
  if (offset > 0xFFFFFFFFull) return CheckOffset(offset);
  // Truncated to 32 bits, then reinterpreted: 0xFFFFFFF0 goes back as the LONG -16, the value
  // AllocateMemory received.
  return shared_register_->FreeMemory(static_cast<LONG>(static_cast<ULONG>(offset)));
}
