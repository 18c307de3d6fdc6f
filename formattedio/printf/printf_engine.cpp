#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory_resource>

#include "formattedio/format_grammar.h"
#include "formattedio/printf/printf_engine.h"
#include "formattedio/printf/write_items.h"
#include "formattedio/printf/write_steps.h"
#include "platform/catch_as_hresult.h"

namespace CFormattedIo {
namespace detail {

HRESULT WriteStage::SendBinary(std::string_view bytes, bool flush) {
  // One write takes at most a LONG count; larger output goes in pieces, and
  // only the last piece carries the flush request.
  constexpr size_t kMaxPiece = size_t{1} << 30;
  HRESULT hr = S_OK;
  do {
    const std::string_view piece = bytes.substr(0, std::min(bytes.size(), kMaxPiece));
    bytes.remove_prefix(piece.size());
    LONG taken = 0;
    const auto count = static_cast<LONG>(piece.size());
    hr = buffer_->Write(reinterpret_cast<const BYTE*>(piece.data()), count, &taken, flush && bytes.empty());
    if (SUCCEEDED(hr) && taken != count) hr = E_UNEXPECTED;
  } while (SUCCEEDED(hr) && !bytes.empty());
  return hr;
}

HRESULT WriteStage::Send(bool flush) {
  const std::string_view all = bytes_;
  const size_t split = std::min(text_from_, all.size());
  const std::string_view binary = all.substr(0, split);
  const std::string_view text = all.substr(split);
  // Text never holds a NUL (strings and formats end at their first one); the
  // stage's storage ends with one, so the text suffix is a C string.
  const bool text_form = !text.empty() && text.find('\0') == std::string_view::npos &&
                         text.size() <= static_cast<size_t>(INT32_MAX);
  HRESULT hr = S_OK;
  if (!binary.empty() || !text_form) {
    hr = SendBinary(text_form ? binary : all, flush && !text_form);
  }
  if (SUCCEEDED(hr) && text_form) {
    LONG taken = 0;
    hr = buffer_->Write(bytes_.c_str() + split, &taken, flush);
    if (SUCCEEDED(hr) && taken != static_cast<LONG>(text.size())) hr = E_UNEXPECTED;
  }
  bytes_.clear();
  text_from_ = 0;
  return hr;
}

// "%%" writes one "%". A line feed marks the end of an instrument message, so
// everything up to it goes to the buffer with the flush request.
HRESULT WriteLiteralItem(WriteCall& call, const FormatItem& item) {
  WriteStage& out = call.out;
  std::string_view text = item.Text();
  if (text == "%%") text = "%";
  while (!text.empty()) {
    const size_t line_feed = text.find('\n');
    if (line_feed == std::string_view::npos) {
      out.Bytes().append(text);
      return S_OK;
    }
    out.Bytes().append(text.substr(0, line_feed + 1));
    text.remove_prefix(line_feed + 1);
    RETURN_IF_FAILED(out.Send(true));
  }
  return S_OK;
}

}  // namespace detail

namespace {

using detail::WriteCall;
using detail::WriteStage;

HRESULT PrintfCore(IIoBuffer* buffer, IEnumFormatter* enum_formatter, std::wstring_view format,
                   ArgCursor& args) {
  format = format.substr(0, format.find(L'\0'));
  if (format.empty()) return S_OK;
  ParsedFormatRef parsed;
  RETURN_IF_FAILED(ParseWriteFormat(format, &parsed));
  // The output of a typical command fits on the stack.
  std::array<std::byte, 4096> local;
  std::pmr::monotonic_buffer_resource memory(local.data(), local.size());
  WriteStage out(buffer, &memory);
  WriteCall call{out, enum_formatter, args};
  HRESULT hr = S_OK;
  for (const FormatItem& item : parsed->items) {
    hr = detail::WriteItem(call, item);
    if (FAILED(hr)) return hr;
  }
  if (!out.Bytes().empty()) RETURN_IF_FAILED(out.Send(false));
  return hr;
}

// Text without a conversion writes itself: each character as the narrow
// text holds it.
void AppendPlainText(std::wstring_view text, std::wstring* out) {
  const size_t start = out->size();
  out->resize(start + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<uint32_t>(text[i]);
    (*out)[start + i] = code <= 0xFF ? text[i] : L'?';
  }
}

}  // namespace

HRESULT VPrintf(IIoBuffer* buffer, IEnumFormatter* enum_formatter, std::wstring_view format,
                ArgCursor& args) {
  if (!buffer) return E_INVALIDARG;
  return CatchAsHResult([&] { return PrintfCore(buffer, enum_formatter, format, args); });
}

HRESULT Printf(IIoBuffer* buffer, IEnumFormatter* enum_formatter, const wchar_t* format, ...) {
  if (!format) return E_INVALIDARG;
  va_list list;
  va_start(list, format);
  const HRESULT hr = WithCopiedArgs(list, [&](ArgCursor& args) { return VPrintf(buffer, enum_formatter, format, args); });
  va_end(list);
  return hr;
}

HRESULT VFormatToString(std::wstring* out, IEnumFormatter* enum_formatter, std::wstring_view format,
                        ArgCursor& args) {
  if (!out) return E_POINTER;
  const std::wstring_view text = format.substr(0, format.find(L'\0'));
  if (text.find(L'%') == std::wstring_view::npos) {
    return CatchAsHResult([&] {
      AppendPlainText(text, out);
      return S_OK;
    });
  }
  const size_t before = out->size();
  CCStringWriter writer(out);
  const HRESULT hr = VPrintf(&writer, enum_formatter, format, args);
  if (FAILED(hr)) out->resize(before);
  return hr;
}

HRESULT FormatToString(std::wstring* out, IEnumFormatter* enum_formatter, const wchar_t* format, ...) {
  if (!format) return E_INVALIDARG;
  va_list list;
  va_start(list, format);
  const HRESULT hr =
      WithCopiedArgs(list, [&](ArgCursor& args) { return VFormatToString(out, enum_formatter, format, args); });
  va_end(list);
  return hr;
}

}  // namespace CFormattedIo
