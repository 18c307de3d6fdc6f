// Internal to formattedio/: the pieces the printf handlers share. A Printf
// call formats into a WriteStage and hands the bytes to the buffer only at the
// points where the format asks for a flush (a line feed in literal text) and
// at the end, so a failing conversion leaves nothing half-written behind.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "formattedio/format_specifier.h"
#include "contracts/io_buffer.h"
#include "platform/arg_cursor.h"
#include "platform/com_types.h"

namespace CFormattedIo::detail {

using StageBytes = std::pmr::string;

// The bytes of one Printf call that the buffer has not yet been given.
class WriteStage {
 public:
  // The bytes live in memory, usually on the caller's stack.
  WriteStage(IIoBuffer* buffer, std::pmr::memory_resource* memory) : buffer_(buffer), bytes_(memory) {}

  StageBytes& Bytes() { return bytes_; }
  // Marks everything appended so far as binary data. Text after the mark goes
  // to the buffer through its text form, so the buffer can tell a command that
  // already ends with the write terminator from block data that happens to.
  void MarkBinaryEnd() { text_from_ = bytes_.size(); }
  // Hands the waiting bytes to the buffer (with the flush request on the
  // last write). E_UNEXPECTED when the buffer takes fewer bytes than offered.
  [[nodiscard]] HRESULT Send(bool flush);
  // The buffer's swap flag for binary blocks.
  bool SwapBytes() { return buffer_->GetSwapBytes(); }

 private:
  [[nodiscard]] HRESULT SendBinary(std::string_view bytes, bool flush);

  IIoBuffer* buffer_;
  StageBytes bytes_;
  size_t text_from_ = 0;
};

// What every handler works with: the output, the enumeration formatter (may
// be null) and the caller's arguments.
struct WriteCall {
  WriteStage& out;
  IEnumFormatter* enums;
  ArgCursor& args;
};

// Handlers by item kind (1 to 12); the specifier is already prepared.
using WriteHandler = HRESULT (*)(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteIntegerArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteIntegerListArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteRealArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteRealListArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteDefiniteBlockArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteIndefiniteBlockArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteRawBinaryArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteCharArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteStringArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteStringListArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteEnumArg(WriteCall& call, const WriteSpecifier& specifier);
HRESULT WriteEnumListArg(WriteCall& call, const WriteSpecifier& specifier);

// Shared write steps.
// One number by the specifier: its "@" form, or the C library's conversion.
template <class T>
HRESULT WriteNumber(WriteStage& out, const WriteSpecifier& specifier, T value);
// Narrow text by "-", width, precision and "q"/"Q" of the specifier.
HRESULT WriteQuotedString(WriteStage& out, const WriteSpecifier& specifier, std::string_view text);
// Wide text, converted to narrow bytes first.
HRESULT WriteCString(WriteStage& out, const WriteSpecifier& specifier, std::wstring_view text);
// The command word of an enumeration value, written as WriteCString does.
HRESULT WriteEnumValue(WriteCall& call, const WriteSpecifier& specifier, LONG value);

// The C library's conversions, appended to *out. Flags, width and precision
// come from specifier; conv is the conversion letter to apply.
// Integers (d i o u x X): negative and magnitude give the value; for o u x X
// the magnitude is already the unsigned representation.
void AppendCInteger(StageBytes* out, const WriteSpecifier& specifier, char conv, bool negative,
                    uint64_t magnitude);
// Reals (f e E g G).
void AppendCReal(StageBytes* out, const WriteSpecifier& specifier, char conv, double value);
// text padded with blanks to the width ("-" pads on the right).
void AppendPadded(StageBytes* out, const WriteSpecifier& specifier, std::string_view text);

// The IEEE 488.2 form ("@" in the specifier) of one number.
template <class T>
HRESULT FormatIEEENumber(const WriteSpecifier& specifier, T value, StageBytes* text);

}  // namespace CFormattedIo::detail
