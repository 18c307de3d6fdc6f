// Internal to formattedio/: the read conversions of the scanf engine, one
// handler per read item kind (read_items.cpp pairs them), each named after
// what it reads. Each reads its field by the status protocol of
// ScanInput, takes its destinations from the argument cursor (none when
// suppressed), and returns a failure or a success; the reply's status is in
// the ScanInput. A reply that ends before a conversion has its field is
// E_UNEXPECTED; a null destination E_INVALIDARG.
#pragma once

#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "formattedio/format_specifier.h"
#include "formattedio/scanf/scan_input.h"
#include "platform/arg_cursor.h"

namespace CFormattedIo {

// What every handler works with during one Scanf.
struct ReadCall {
  ScanInput& in;
  IEnumFormatter* enums;
  ArgCursor& args;
};

using ReadHandler = HRESULT (*)(ReadCall& call, const ReadSpecifier& spec);

// Kind 0: a run of literal text or "%%". A white-space run inside it matches
// any white space, also none; a run at its end consumes at most one byte.
[[nodiscard]] HRESULT ScanLiteralText(ScanInput& in, std::string_view literal);

// d i o u x, and their lists.
[[nodiscard]] HRESULT ScanIntegerArg(ReadCall& call, const ReadSpecifier& spec);
[[nodiscard]] HRESULT ScanIntegerListArg(ReadCall& call, const ReadSpecifier& spec);
// f e E g G, and their lists.
[[nodiscard]] HRESULT ScanRealArg(ReadCall& call, const ReadSpecifier& spec);
[[nodiscard]] HRESULT ScanRealListArg(ReadCall& call, const ReadSpecifier& spec);
// %b: an IEEE 488.2 definite-length (or indefinite) block.
[[nodiscard]] HRESULT ScanBlockArg(ReadCall& call, const ReadSpecifier& spec);
// %y: raw binary elements up to the count or the end of the message.
[[nodiscard]] HRESULT ScanRawBinaryArg(ReadCall& call, const ReadSpecifier& spec);
// %c: a fixed number of characters, white space included, no NUL added.
[[nodiscard]] HRESULT ScanCharsArg(ReadCall& call, const ReadSpecifier& spec);
// %T: a line, with its line feed.
[[nodiscard]] HRESULT ScanLineArg(ReadCall& call, const ReadSpecifier& spec);
// %t: the rest of the message.
[[nodiscard]] HRESULT ScanRestOfMessageArg(ReadCall& call, const ReadSpecifier& spec);
// %s: a token after white space, up to the next blank.
[[nodiscard]] HRESULT ScanTokenArg(ReadCall& call, const ReadSpecifier& spec);
// %[...]: the bytes a scanset accepts.
[[nodiscard]] HRESULT ScanScansetArg(ReadCall& call, const ReadSpecifier& spec);
// A separated list of strings.
[[nodiscard]] HRESULT ScanStringListArg(ReadCall& call, const ReadSpecifier& spec);
// %{Name}s, %{Name}[...] and their lists: enumeration words into values.
[[nodiscard]] HRESULT ScanEnumArg(ReadCall& call, const ReadSpecifier& spec);
[[nodiscard]] HRESULT ScanEnumScansetArg(ReadCall& call, const ReadSpecifier& spec);
[[nodiscard]] HRESULT ScanEnumListArg(ReadCall& call, const ReadSpecifier& spec);

}  // namespace CFormattedIo
