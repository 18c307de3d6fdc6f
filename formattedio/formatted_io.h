// The printf side of the formatted I/O engine: C library formats extended with
// the instrument dialect of format_grammar.h, written into an IIoBuffer.
//
// Conversions and the arguments they take (through the argument cursor: 32-bit
// and smaller integers as int, "I" integers as long long, reals as double,
// everything else as a pointer):
//   %d %i %o %u %x       int; "b" low 8 bits unsigned, "h" low 16 bits, "I" long long
//   %f %e %E %g %G       double ("l"/"L" change nothing)
//   "@1" "@2" "@3"       IEEE 488.2 NR1 (rounded integer), NR2 (fixed), NR3 (exponent)
//   "@H" "@Q" "@B"       "#H" hexadecimal, "#Q" octal, "#B" binary of the rounded integer;
//                        a real that rounds outside 32 bits, or NaN, is E_INVALIDARG
//   %c                   int, low 8 bits (0 is E_UNEXPECTED)
//   %s                   const wchar_t*; %$Bs BSTR; %$Cs const std::wstring*
//                        "q"/"Q" quote with ' or " and double the quotes inside
//   %{Name}s             int enumeration value ("VARIANT_BOOL": low 16 bits), written
//                        as the IEnumFormatter's command word
//   lists  "%,Nd" "%(;)Nlf" "%{Name},Ns" ... a pointer to N elements, or with "$S" a
//          SAFEARRAY* (one dimension, lower bound 0, the element type of the list;
//          a count of 0 or above the array's size writes the whole array).
//          Elements: BYTE/short/LONG/LONGLONG by "b"/"h"/none or "l"/"I"; float
//          without "l"/"L", double with; strings: const char* (null: E_INVALIDARG),
//          BSTR ("$B"), std::wstring ("$C"); enumerations: LONG, or VARIANT_BOOL.
//   %Nb %NB              IEEE 488.2 definite / indefinite block of N elements (bytes,
//                        "h" short, "l" LONG, "z" float, "Z" double, "I" LONGLONG) from
//                        a pointer or a SAFEARRAY*; bytes reversed per element when the
//                        buffer's swap flag is set; over 999999999 bytes: E_INVALIDARG
//   %Ny                  raw elements (bytes, "h", "l", "I"), big-endian unless "!ol"
// A "*" width, precision or count takes an int argument: a negative width
// left-justifies, a negative precision means none, a negative count is
// E_INVALIDARG.
//
// Output is held back until the format asks for a flush (a line feed in
// literal text, which goes to the buffer with the flush request) or ends; a
// failing conversion discards what this call has not yet handed on, so a
// half-formatted command never becomes the prefix of the next one. The engine
// reports nothing itself; IEnumFormatter failures arrive already reported.
#pragma once

#include <string>
#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "contracts/io_buffer.h"
#include "formattedio/scanf_engine.h"  // the scanf side: VScanf, Scanf
#include "platform/arg_cursor.h"
#include "platform/com_types.h"

namespace CFormattedIo {

// Writes format with the arguments behind args into buffer; the cursor moves
// past every argument used, so a read format can continue on it. The format is
// turned into narrow text (ISO-8859-1) and ends at its first NUL; an empty
// format writes nothing. enum_formatter may be null when the format has no
// enumeration. E_INVALIDARG for a null buffer, E_UNEXPECTED for a format that
// does not split (nothing written), else the first failing conversion's or
// buffer write's HRESULT.
[[nodiscard]] HRESULT VPrintf(IIoBuffer* buffer, IEnumFormatter* enum_formatter, std::wstring_view format,
                              ArgCursor& args);
// The variadic form of VPrintf. E_INVALIDARG for a null format.
[[nodiscard]] HRESULT Printf(IIoBuffer* buffer, IEnumFormatter* enum_formatter, const wchar_t* format, ...);

// Formats into *out, appending to what it holds: each byte written becomes
// one character of the same code. On failure *out is left as it was.
// E_POINTER for a null out.
[[nodiscard]] HRESULT VFormatToString(std::wstring* out, IEnumFormatter* enum_formatter,
                                      std::wstring_view format, ArgCursor& args);
[[nodiscard]] HRESULT FormatToString(std::wstring* out, IEnumFormatter* enum_formatter, const wchar_t* format,
                                     ...);

// An IIoBuffer that appends every byte written to a wide string, one character
// of the same code per byte, and refuses every read with E_NOTIMPL. FlushWrite
// does nothing; the swap flag is always false, so blocks keep the host's byte
// order. The target is not owned and must outlive the writer.
class CCStringWriter final : public IIoBuffer {
 public:
  explicit CCStringWriter(std::wstring* target) : target_(target) {}

  HRESULT GetChar(char* c) override;
  HRESULT Read(BSTR* pbstrBuf, LONG count, bool flushToEnd) override;
  HRESULT Read(SAFEARRAY** ppsaBuf, LONG count, bool flushToEnd) override;
  HRESULT Read(char* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT Read(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT UngetChar() override;
  HRESULT ReadDirect(BYTE* pBuf, LONG count, LONG* pRetCount, bool flushToEnd) override;
  HRESULT PutChar(char c, bool flush) override;
  HRESULT Write(BSTR text, LONG* pRetCount, bool flush) override;
  // Writes count bytes of a one-dimensional VT_UI1 array; E_INVALIDARG for a
  // null or other array, or a count outside 0 and its size.
  HRESULT Write(SAFEARRAY* psa, LONG count, LONG* pRetCount, bool flush) override;
  HRESULT Write(const char* text, LONG* pRetCount, bool flush) override;
  HRESULT Write(const BYTE* pBuf, LONG count, LONG* pRetCount, bool flush) override;
  HRESULT FlushRead() override;
  HRESULT FlushWrite(bool sendEnd) override;
  HRESULT SetBufferSize(LONG mask, LONG size) override;
  HRESULT GetReadBufferSize(LONG* size) override;
  HRESULT GetWriteBufferSize(LONG* size) override;
  bool GetSwapBytes() override { return false; }
  void SetSwapBytes(bool) override {}

 private:
  std::wstring* target_;
};

}  // namespace CFormattedIo
