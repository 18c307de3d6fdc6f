// IIoBuffer: the byte sink and source of the format engines. The printf and
// scanf engines never touch the instrument: they write and read single bytes
// and byte runs through this interface. CInstrBuffer buffers one session's
// traffic message by message; CFormattedIo::CCStringWriter appends what is
// written to a wide string and refuses every read.
//
// Bytes are narrow bytes. Forms taking a BSTR convert its wide text to bytes
// with WideToNarrow (ISO-8859-1); the BSTR read hands out the bytes unconverted.
//
// Read status convention: a successful read returns S_MORE_DATA when the
// current message has more bytes that a further read delivers without starting
// a new message, and S_OK when the message is exhausted. A reader reads the next
// byte of a conversion only while the last status was S_MORE_DATA, since a read
// that starts after the end of a message begins the next message. A failure is
// passed up unchanged; the buffer has reported it itself.
//
// flushToEnd (reads): afterwards discard the rest of the current message, as
// FlushRead does. flush (writes): afterwards send the waiting bytes, as
// FlushWrite(true) does.
//
// No reference counting: the owner deletes the implementation through its own
// type; the destructor is protected so nobody deletes through the interface.
#pragma once

#include "platform/com_types.h"
#include "platform/variant.h"

class CInstrBuffer;

struct IIoBuffer {
  // Reads one byte of the current message into *c.
  [[nodiscard]] virtual HRESULT GetChar(char* c) = 0;
  // Reads up to count bytes into a new byte-length BSTR: the bytes unconverted,
  // SysStringByteLen the count read.
  [[nodiscard]] virtual HRESULT Read(BSTR* pbstrBuf, LONG count, bool flushToEnd) = 0;
  // Reads up to count bytes into a new one-dimensional, zero-based VT_UI1 array.
  [[nodiscard]] virtual HRESULT Read(SAFEARRAY** ppsaBuf, LONG count, bool flushToEnd) = 0;
  // Reads up to count bytes into the caller's storage; *pRetCount (when not
  // null) receives the count read.
  [[nodiscard]] virtual HRESULT Read(char* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) = 0;
  // The core read that the other read forms use.
  [[nodiscard]] virtual HRESULT Read(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) = 0;
  // Steps back over the last byte consumed; the next read delivers it again.
  [[nodiscard]] virtual HRESULT UngetChar() = 0;
  // Delivers the bytes already buffered, then reads the rest straight into
  // the caller's storage.
  [[nodiscard]] virtual HRESULT ReadDirect(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) = 0;
  // Writes one byte.
  [[nodiscard]] virtual HRESULT PutChar(char c, bool flush) = 0;
  // Writes the text converted to narrow bytes.
  [[nodiscard]] virtual HRESULT Write(BSTR text, LONG* pRetCount, bool flush) = 0;
  // Writes count bytes of a byte SAFEARRAY.
  [[nodiscard]] virtual HRESULT Write(SAFEARRAY* psa, LONG count, LONG* pRetCount, bool flush) = 0;
  // Writes the bytes of a NUL-terminated text.
  [[nodiscard]] virtual HRESULT Write(const char* text, LONG* pRetCount, bool flush) = 0;
  // The core write that the other write forms use; *pRetCount (when not null)
  // receives the count taken.
  [[nodiscard]] virtual HRESULT Write(const BYTE* pBuf, LONG count, LONG* pRetCount, bool flush) = 0;
  // Discards the rest of the current message.
  [[nodiscard]] virtual HRESULT FlushRead() = 0;
  // Sends the waiting bytes; with sendEnd, appends the write terminator and
  // ends the message.
  [[nodiscard]] virtual HRESULT FlushWrite(bool sendEnd) = 0;
  // Gives the read side (mask 0), the write side (1) or both (2) storage of
  // size bytes.
  [[nodiscard]] virtual HRESULT SetBufferSize(LONG mask, LONG size) = 0;
  [[nodiscard]] virtual HRESULT GetReadBufferSize(LONG* size) = 0;
  [[nodiscard]] virtual HRESULT GetWriteBufferSize(LONG* size) = 0;
  // The swap flag, held for the buffer's users and never consulted by the
  // buffer itself: true means the bytes of every multi-byte element of a
  // binary block are reversed between memory and the wire.
  virtual bool GetSwapBytes() = 0;
  virtual void SetSwapBytes(bool swap) = 0;
  // The instrument buffer behind this interface, or null for another buffer:
  // the scanners take its buffered bytes without a virtual call per byte.
  virtual CInstrBuffer* AsInstrBuffer() noexcept { return nullptr; }

 protected:
  // Virtual so an implementation deleted through its own, non-final type
  // still ends completely.
  virtual ~IIoBuffer() = default;
};
