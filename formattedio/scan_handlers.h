// Internal to formattedio/: the read conversions of the scanf engine, one
// handler per read item kind. Each reads its field by the status protocol of
// ScanInput, takes its destinations from the argument cursor (none when
// suppressed), and returns a failure or a success; the reply's status is in
// the ScanInput. A reply that ends before a conversion has its field is
// E_UNEXPECTED; a null destination E_INVALIDARG.
#pragma once

#include <string_view>

#include "contracts/i_enum_formatter.h"
#include "formattedio/format_specifier.h"
#include "formattedio/scan_input.h"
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

[[nodiscard]] HRESULT ScanIntegerArg(ReadCall& call, const ReadSpecifier& spec);      // 1
[[nodiscard]] HRESULT ScanIntegerListArg(ReadCall& call, const ReadSpecifier& spec);  // 2
[[nodiscard]] HRESULT ScanRealArg(ReadCall& call, const ReadSpecifier& spec);         // 3
[[nodiscard]] HRESULT ScanRealListArg(ReadCall& call, const ReadSpecifier& spec);     // 4
[[nodiscard]] HRESULT ScanIEEEBlockArg(ReadCall& call, const ReadSpecifier& spec);    // 5
[[nodiscard]] HRESULT ScanRawBinaryArg(ReadCall& call, const ReadSpecifier& spec);    // 6
[[nodiscard]] HRESULT ScanFixedBytesArg(ReadCall& call, const ReadSpecifier& spec);   // 7
[[nodiscard]] HRESULT ScanLineArg(ReadCall& call, const ReadSpecifier& spec);         // 8
[[nodiscard]] HRESULT ScanStringArg(ReadCall& call, const ReadSpecifier& spec);       // 9
[[nodiscard]] HRESULT ScanTokenArg(ReadCall& call, const ReadSpecifier& spec);        // 10
[[nodiscard]] HRESULT ScanScansetArg(ReadCall& call, const ReadSpecifier& spec);      // 11
[[nodiscard]] HRESULT ScanStringsArg(ReadCall& call, const ReadSpecifier& spec);      // 12
[[nodiscard]] HRESULT ScanEnumArg(ReadCall& call, const ReadSpecifier& spec);         // 13
[[nodiscard]] HRESULT ScanEnumScansetArg(ReadCall& call, const ReadSpecifier& spec);  // 14
[[nodiscard]] HRESULT ScanEnumListArg(ReadCall& call, const ReadSpecifier& spec);     // 15

}  // namespace CFormattedIo
