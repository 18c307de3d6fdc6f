// ILowLevelIo: the session's raw byte interface. The instrument buffer moves
// every byte of the formatted traffic through it; the VISA-COM session
// implements the transfers, the generic session the polling forms.
//
// Conventions of every operation:
// - `timeout` is in milliseconds. -2 and below keep the session's current
//   timeout; -1 and above apply for this call only (see CTimeoutScope).
// - The NoPoll reads return S_MORE_DATA when they stopped because `count` was
//   reached and S_OK when the instrument's message ended.
// - A form without NoPoll is its NoPoll form followed, after success
//   (S_MORE_DATA included), by the instrument status poll, whose result
//   becomes the result. A NoPoll form never polls.
// - `ret_count`, when not null, receives the number of bytes moved.
// - Arrays are one-dimensional, zero-based and of unsigned bytes; an array or
//   BSTR handed out belongs to the caller.
//
// Plain abstract interface: no reference counting; the implementing object's
// owner ends it. The order of the operations is the order of the virtual table.
#pragma once

#include <string>

#include "platform/bstr.h"
#include "platform/com_types.h"
#include "platform/variant.h"

struct ILowLevelIo {
  virtual HRESULT SetTerminationCharacterEnabled(bool enabled) = 0;
  virtual HRESULT GetTerminationCharacterEnabled(bool* enabled) = 0;
  virtual HRESULT SetSendEndEnabled(bool enabled) = 0;
  virtual HRESULT GetSendEndEnabled(bool* enabled) = 0;

  virtual HRESULT LowLevelRead(SAFEARRAY** array, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;

  // Reads up to `count` bytes as text.
  virtual HRESULT LowLevelReadString(BSTR* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadString(std::wstring* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) = 0;

  virtual HRESULT LowLevelWrite(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWrite(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;

  // A null BSTR is refused; the std::wstring form sends an empty text.
  virtual HRESULT LowLevelWriteString(BSTR text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteString(const std::wstring& text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) = 0;

 protected:
  ~ILowLevelIo() = default;
};
