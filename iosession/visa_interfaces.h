// The VISA facets of a session, over the generic session interfaces: what a
// session bound to any VISA library offers besides formatted and raw I/O.
// Plain abstract interfaces like IIoSession: no reference counting, no
// destructor of their own; the session object implements them all and shares
// one IIoSession and one ILowLevelIo between them (virtual bases).
#pragma once

#include <string>

#include "contracts/i_low_level_io.h"
#include "platform/variant.h"
#include "iosession/i_io_session.h"
#include "platform/com_types.h"

// Typed VISA attributes and the I/O protocol of the open resource. Protocols
// are VisaIoProtocol values (0 to 4). Text out-values are replaced only on
// success.
struct IVisaIoSession : virtual IIoSession {
  virtual HRESULT SetProtocol(LONG protocol) = 0;
  virtual HRESULT GetProtocol(LONG* protocol) = 0;
  virtual HRESULT SetAttribute(LONG attribute, const std::wstring& value) = 0;
  virtual HRESULT SetAttribute(LONG attribute, bool value) = 0;
  virtual HRESULT SetAttribute(LONG attribute, ULONGLONG value) = 0;
  virtual HRESULT SetAttribute(LONG attribute, ULONG value) = 0;
  virtual HRESULT SetAttribute(LONG attribute, USHORT value) = 0;
  virtual HRESULT SetAttribute(LONG attribute, BYTE value) = 0;
  // A literal would otherwise choose the bool form.
  HRESULT SetAttribute(LONG attribute, const wchar_t* value) = delete;
  virtual HRESULT GetAttribute(LONG attribute, std::wstring& value) = 0;
  virtual HRESULT GetAttribute(LONG attribute, bool* value) = 0;
  virtual HRESULT GetAttribute(LONG attribute, ULONGLONG* value) = 0;
  virtual HRESULT GetAttribute(LONG attribute, ULONG* value) = 0;
  virtual HRESULT GetAttribute(LONG attribute, USHORT* value) = 0;
  virtual HRESULT GetAttribute(LONG attribute, BYTE* value) = 0;

 protected:
  ~IVisaIoSession() = default;
};

// Raw transfers in VISA's terms, and the asynchronous ones and triggers.
struct IVisaLowLevelIo : virtual ILowLevelIo {
  // Starts a read of `count` bytes. Its data do not arrive in `buffer`: they
  // come with the I/O-completion event of the job; `buffer` must not be null.
  virtual HRESULT ReadAsync(BYTE* buffer, LONG count, LONG* job_id) = 0;
  virtual HRESULT WriteAsync(SAFEARRAY** array, LONG count, LONG* job_id) = 0;
  // The transfer works on a copy of `buffer`.
  virtual HRESULT WriteAsync(const BYTE* buffer, LONG count, LONG* job_id) = 0;
  // `protocol` is a VisaTriggerProtocol.
  virtual HRESULT AssertTrigger(LONG protocol) = 0;

 protected:
  ~IVisaLowLevelIo() = default;
};

// Facts about the open resource.
struct IVisaSessionInfo {
  // Text out-values are replaced only on success.
  // The resource name as VISA gives it.
  virtual HRESULT GetResourceName(std::wstring& name) = 0;
  // "TCPIP0", "ASRL1", ...
  virtual HRESULT GetInterfaceName(std::wstring& name) = 0;
  // The session's own numbering of interface types (VisaInterfaceType).
  virtual HRESULT GetInterfaceType(LONG* type) = 0;
  virtual HRESULT GetInterfaceNumber(USHORT* number) = 0;
  // "SOCKET", "INSTR", ...
  virtual HRESULT GetResourceClass(std::wstring& resource_class) = 0;
  virtual HRESULT GetManufacturerName(std::wstring& name) = 0;
  virtual HRESULT GetManufacturerId(USHORT* id) = 0;

 protected:
  ~IVisaSessionInfo() = default;
};

// Register and memory access of memory-mapped resources. Spaces are
// VisaAddressSpace values, widths VisaDataWidth values; offsets above
// 0x7FFFFFFF are refused. The 64-bit forms and MoveAsync are always refused.
struct IVisaMemoryIo {
  virtual HRESULT In8(LONG space, ULONGLONG offset, BYTE* value) = 0;
  virtual HRESULT In16(LONG space, ULONGLONG offset, SHORT* value) = 0;
  virtual HRESULT In32(LONG space, ULONGLONG offset, LONG* value) = 0;
  virtual HRESULT In64(LONG space, ULONGLONG offset, ULONGLONG* value) = 0;
  virtual HRESULT Out8(LONG space, ULONGLONG offset, BYTE value) = 0;
  virtual HRESULT Out16(LONG space, ULONGLONG offset, SHORT value) = 0;
  virtual HRESULT Out32(LONG space, ULONGLONG offset, LONG value) = 0;
  virtual HRESULT Out64(LONG space, ULONGLONG offset, ULONGLONG value) = 0;
  // Each move in three forms: an array object (CSafeArray; MoveIn gives it
  // the new array), a SAFEARRAY (MoveIn writes a new one), and a buffer of
  // `count` unsigned elements.
  virtual HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) = 0;
  virtual HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) = 0;
  virtual HRESULT MoveIn8(LONG space, ULONGLONG offset, LONG count, BYTE* buffer) = 0;
  virtual HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) = 0;
  virtual HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) = 0;
  virtual HRESULT MoveIn16(LONG space, ULONGLONG offset, LONG count, USHORT* buffer) = 0;
  virtual HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) = 0;
  virtual HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) = 0;
  virtual HRESULT MoveIn32(LONG space, ULONGLONG offset, LONG count, ULONG* buffer) = 0;
  virtual HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, CSafeArray& array) = 0;
  virtual HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, SAFEARRAY** array) = 0;
  virtual HRESULT MoveIn64(LONG space, ULONGLONG offset, LONG count, ULONGLONG* buffer) = 0;
  virtual HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) = 0;
  virtual HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) = 0;
  virtual HRESULT MoveOut8(LONG space, ULONGLONG offset, LONG count, const BYTE* buffer) = 0;
  virtual HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) = 0;
  virtual HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) = 0;
  virtual HRESULT MoveOut16(LONG space, ULONGLONG offset, LONG count, const USHORT* buffer) = 0;
  virtual HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) = 0;
  virtual HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) = 0;
  virtual HRESULT MoveOut32(LONG space, ULONGLONG offset, LONG count, const ULONG* buffer) = 0;
  virtual HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, const CSafeArray& array) = 0;
  virtual HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, SAFEARRAY* array) = 0;
  virtual HRESULT MoveOut64(LONG space, ULONGLONG offset, LONG count, const ULONGLONG* buffer) = 0;
  virtual HRESULT Move(LONG source_space, ULONGLONG source_offset, LONG source_width, LONG destination_space,
                       ULONGLONG destination_offset, LONG destination_width, LONG length) = 0;
  virtual HRESULT MoveAsync(LONG source_space, ULONGLONG source_offset, LONG source_width, LONG destination_space,
                            ULONGLONG destination_offset, LONG destination_width, LONG length, LONG* job_id) = 0;
  virtual HRESULT SetSourceBigEndian(bool big_endian) = 0;
  virtual HRESULT GetSourceBigEndian(bool* big_endian) = 0;
  virtual HRESULT SetDestinationBigEndian(bool big_endian) = 0;
  virtual HRESULT GetDestinationBigEndian(bool* big_endian) = 0;
  virtual HRESULT SetSourceIncrement(LONG increment) = 0;
  virtual HRESULT GetSourceIncrement(LONG* increment) = 0;
  virtual HRESULT SetDestinationIncrement(LONG increment) = 0;
  virtual HRESULT GetDestinationIncrement(LONG* increment) = 0;
  // The offset of a new block of shared memory, zero-extended: FreeMemory
  // takes it back as it came.
  virtual HRESULT AllocateMemory(ULONGLONG size, ULONGLONG* offset) = 0;
  virtual HRESULT FreeMemory(ULONGLONG offset) = 0;

 protected:
  ~IVisaMemoryIo() = default;
};
