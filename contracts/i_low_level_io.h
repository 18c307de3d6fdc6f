// ILowLevelIo: the session's raw byte interface. The instrument buffer moves
// every byte of the formatted traffic through it; the VISA-COM session
// implements the transfers, the generic session the polling forms.
//
// Conventions of every operation:
// - `timeout` is in milliseconds. -2 and below keep the session's current
//   timeout; -1 and above apply for this call only (see CTimeoutScope).
// - The NoPoll reads tell how they ended: S_MORE_DATA when they stopped
//   because `count` was reached, S_TERM_CHAR when the termination character
//   ended them (with its switch on), and S_OK when the instrument's message
//   ended (END). S_TERM_CHAR stays between this interface and the instrument
//   buffer: text readers take it as the end of the message, binary block data
//   reads on past it, as that byte may have been data. Over VISA-COM it is the
//   translation of 0x00040005.
// - A form without NoPoll is its NoPoll form followed, after success, by the
//   instrument status poll, whose result becomes the result; a read that left
//   bytes of the reply unread (S_MORE_DATA) returns that without a poll. A
//   NoPoll form never polls.
// - `ret_count`, when not null, receives the number of bytes moved.
// - Arrays are one-dimensional, zero-based and of unsigned bytes; an array or
//   BSTR handed out belongs to the caller.
//
// Plain abstract interface: no reference counting; the implementing object's
// owner ends it. The order of the operations is the order of the virtual table.
#pragma once

#include <string>

#include "contracts/polled_forms.h"
#include "platform/bstr.h"
#include "platform/com_types.h"
#include "platform/variant.h"

// A NoPoll read that the termination character ended: success, and the
// message ended for text, though not necessarily for binary data. Distinct
// from S_OK, S_FALSE, S_MORE_DATA and VISA-COM's own 0x0004000x codes.
inline constexpr HRESULT S_TERM_CHAR = MakeHResult(0x00040103u);

// The forms table of the polled families (shape in polled_forms.h), in
// virtual-table order. It generates the forms' bodies; ILowLevelIo below
// writes the same forms out.
#define VQ_LOW_LEVEL_READ_FORMS(F, Name)                                                \
  F(Name, (SAFEARRAY** array, LONG count, LONG timeout), (array, count, timeout), true) \
  F(Name, (BYTE* buffer, LONG count, LONG* ret_count, LONG timeout), (buffer, count, ret_count, timeout), true)

#define VQ_LOW_LEVEL_READ_STRING_FORMS(F, Name)                                 \
  F(Name, (BSTR* text, LONG count, LONG timeout), (text, count, timeout), true) \
  F(Name, (std::wstring* text, LONG count, LONG timeout), (text, count, timeout), true)

#define VQ_LOW_LEVEL_WRITE_FORMS(F, Name)                                                                          \
  F(Name, (SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout), (array, count, ret_count, timeout), true) \
  F(Name, (const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout), (buffer, count, ret_count, timeout), true)

#define VQ_LOW_LEVEL_WRITE_STRING_FORMS(F, Name)                                        \
  F(Name, (BSTR text, LONG* ret_count, LONG timeout), (text, ret_count, timeout), true) \
  F(Name, (const std::wstring& text, LONG* ret_count, LONG timeout), (text, ret_count, timeout), true)

#define VQ_LOW_LEVEL_IO_POLLED_FAMILIES(X)              \
  X(LowLevelRead, VQ_LOW_LEVEL_READ_FORMS)              \
  X(LowLevelReadString, VQ_LOW_LEVEL_READ_STRING_FORMS) \
  X(LowLevelWrite, VQ_LOW_LEVEL_WRITE_FORMS)            \
  X(LowLevelWriteString, VQ_LOW_LEVEL_WRITE_STRING_FORMS)

struct ILowLevelIo {
  virtual HRESULT SetTerminationCharacterEnabled(bool enabled) = 0;
  virtual HRESULT GetTerminationCharacterEnabled(bool* enabled) = 0;
  virtual HRESULT SetSendEndEnabled(bool enabled) = 0;
  virtual HRESULT GetSendEndEnabled(bool* enabled) = 0;

  // The polled families, one line a form: a family's polling forms, then the
  // same forms as NoPoll.

  // LowLevelRead: up to `count` bytes into a new array or the caller's buffer.
  virtual HRESULT LowLevelRead(SAFEARRAY** array, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadNoPoll(SAFEARRAY** array, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;

  // LowLevelReadString: up to `count` bytes as text.
  virtual HRESULT LowLevelReadString(BSTR* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadString(std::wstring* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG timeout) = 0;
  virtual HRESULT LowLevelReadStringNoPoll(std::wstring* text, LONG count, LONG timeout) = 0;

  // LowLevelWrite: `count` bytes of an array or of the caller's buffer.
  virtual HRESULT LowLevelWrite(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWrite(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteNoPoll(SAFEARRAY* array, LONG count, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteNoPoll(const BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) = 0;

  // LowLevelWriteString: an empty BSTR, null or not, is refused; the std::wstring
  // form sends an empty text.
  virtual HRESULT LowLevelWriteString(BSTR text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteString(const std::wstring& text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteStringNoPoll(BSTR text, LONG* ret_count, LONG timeout) = 0;
  virtual HRESULT LowLevelWriteStringNoPoll(const std::wstring& text, LONG* ret_count, LONG timeout) = 0;

  // InputWaiting: whether bytes have arrived that no read has taken (those
  // the transport kept from a read and those the connection holds), asked
  // without waiting and without taking them. A transport that cannot tell
  // fails, and reports nothing: the caller then asks with a read of one byte
  // that answers at once.
  virtual HRESULT InputWaiting(bool* /*waiting*/) { return E_NOTIMPL; }

 protected:
  ~ILowLevelIo() = default;
};
