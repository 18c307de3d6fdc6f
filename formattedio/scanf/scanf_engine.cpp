#include "formattedio/scanf/scanf_engine.h"

#include <cstdarg>

#include "formattedio/format_grammar.h"
#include "formattedio/scanf/read_items.h"
#include "platform/catch_as_hresult.h"

namespace CFormattedIo {
namespace {

HRESULT ScanfCore(IIoBuffer* buffer, IEnumFormatter* enums, std::wstring_view format, ArgCursor& args) {
  format = format.substr(0, format.find(L'\0'));
  if (format.empty()) return S_OK;
  ParsedFormatRef parsed;
  RETURN_IF_FAILED(ParseReadFormat(format, &parsed));
  ScanInput in(buffer);
  ReadCall call{in, enums, args};
  for (const FormatItem& item : parsed->items) {
    // Once the message has ended, a conversion cannot have its bytes: reading
    // on would begin the next message. Literal text tells by itself whether
    // it still matches (white space, or the stop character a token took).
    if (!in.More() && item.kind != kReadLiteral) return E_UNEXPECTED;
    RETURN_IF_FAILED(ScanItem(call, item));
  }
  return in.Status();
}

}  // namespace

HRESULT VScanf(IIoBuffer* buffer, IEnumFormatter* enums, std::wstring_view format, ArgCursor& args) {
  if (!buffer) return E_INVALIDARG;
  return CatchAsHResult([&] { return ScanfCore(buffer, enums, format, args); });
}

HRESULT Scanf(IIoBuffer* buffer, IEnumFormatter* enums, const wchar_t* format, ...) {
  if (!format) return E_INVALIDARG;
  va_list list;
  va_start(list, format);
  const HRESULT hr = WithCopiedArgs(list, [&](ArgCursor& args) { return VScanf(buffer, enums, format, args); });
  va_end(list);
  return hr;
}

}  // namespace CFormattedIo
