/*
 * Checks how the printf engine cuts its output into writes, handles failures and moves through its
 * arguments, using a RecordingBuffer and a fake enum formatter. Printf sends each line ending in a
 * line feed as a write with a flush request and keeps a trailing piece unflushed; a failed
 * conversion drops only what was not yet sent. FormatToString appends to a wide string and leaves
 * it unchanged on failure. Format text is narrowed to ISO-8859-1 and ends at a NUL. CCStringWriter
 * is tested as a write-only buffer over a wide string.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "formattedio/formatted_io.h"
#include "platform/bstr.h"
#include "platform/text_encoding.h"
#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::FakeEnumFormatter;
using write_fakes::Format;
using write_fakes::RecordingBuffer;
using Writes = std::vector<std::pair<std::string, bool>>;

Writes WritesOf(const RecordingBuffer& buffer) {
  Writes out;
  for (const auto& w : buffer.writes) out.emplace_back(w.bytes, w.flush);
  return out;
}

// Each test gets a fresh buffer and enum formatter.
class PrintfEngineTest : public ::testing::Test {
 protected:
  RecordingBuffer buffer_;
  FakeEnumFormatter enums_;
};

TEST_F(PrintfEngineTest, EmptyFormatWritesNothing) {
  // A null enum formatter is accepted when the format has no enum conversion.
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L""), S_OK);
  EXPECT_TRUE(buffer_.writes.empty());
  std::wstring out = L"X";
  EXPECT_EQ(CFormattedIo::FormatToString(&out, nullptr, L""), S_OK);
  EXPECT_EQ(out, L"X");
}

TEST_F(PrintfEngineTest, PercentPercentWritesOnePercent) {
  EXPECT_EQ(Format(L"%%").text, "%");
  // Each %% pair collapses, so four percent signs give two.
  EXPECT_EQ(Format(L"a%%%%b").text, "a%%b");
}

TEST_F(PrintfEngineTest, LineFeedSendsWithFlushRequest) {
  ASSERT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"*CLS\nVOLT %d\nX", 5), S_OK);
  // Each line feed closes a write flagged for flushing; the trailing X goes unflushed.
  EXPECT_EQ(WritesOf(buffer_), (Writes{{"*CLS\n", true}, {"VOLT 5\n", true}, {"X", false}}));
}

TEST_F(PrintfEngineTest, FailedConversionDiscardsWhatWasNotSent) {
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, &enums_, L"VOLT %d;MODE %{QuobelModeEnum}s", 5, 9),
            FakeEnumFormatter::kUnknownEnum);
  // 9 is not a mode the fake knows; with no line feed before it, nothing was sent.
  EXPECT_TRUE(buffer_.writes.empty());

  EXPECT_EQ(CFormattedIo::Printf(&buffer_, &enums_, L"*CLS\nVOLT %d;MODE %{QuobelModeEnum}s", 5, 9),
            FakeEnumFormatter::kUnknownEnum);
  // The completed line stays sent; only the pending VOLT piece is dropped.
  EXPECT_EQ(WritesOf(buffer_), (Writes{{"*CLS\n", true}}));
}

TEST_F(PrintfEngineTest, FormatThatDoesNotSplitWritesNothing) {
  // A format with %lld and one ending in a bare % are both refused before any write.
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"VOLT %d %lld", 1, 2LL), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"VOLT %"), E_UNEXPECTED);
  EXPECT_TRUE(buffer_.writes.empty());
}

TEST_F(PrintfEngineTest, BufferFailuresPassThrough) {
  EXPECT_EQ(CFormattedIo::Printf(nullptr, nullptr, L"x"), E_INVALIDARG);
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, nullptr), E_INVALIDARG);
  // The buffer's own error code is returned unchanged.
  buffer_.fail_with = E_ACCESSDENIED;
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"VOLT %d", 5), E_ACCESSDENIED);
  buffer_.fail_with = S_OK;
  buffer_.take_at_most = 3;
  // A buffer taking at most 3 of the 6 bytes of "VOLT 5" makes the short write E_UNEXPECTED.
  EXPECT_EQ(CFormattedIo::Printf(&buffer_, nullptr, L"VOLT %d", 5), E_UNEXPECTED);
}

TEST_F(PrintfEngineTest, FormatToStringAppendsAndKeepsTextOnFailure) {
  std::wstring out = L"X";
  ASSERT_EQ(CFormattedIo::FormatToString(&out, &enums_, L"MODE %{QuobelModeEnum}s", 1), S_OK);
  EXPECT_EQ(out, L"XMODE P");
  // Unlike Printf, no part of A\nB is kept, although it holds a line feed.
  EXPECT_EQ(CFormattedIo::FormatToString(&out, &enums_, L"A\nB%{QuobelModeEnum}s", 7),
            FakeEnumFormatter::kUnknownEnum);
  EXPECT_EQ(out, L"XMODE P");
  // A null target gives E_POINTER, whereas a null buffer to Printf gives E_INVALIDARG.
  EXPECT_EQ(CFormattedIo::FormatToString(nullptr, nullptr, L"x"), E_POINTER);
}

TEST_F(PrintfEngineTest, FormatTextIsIso88591AndEndsAtNul) {
  // U+00E9 fits ISO-8859-1 as byte 0xE9; the euro sign does not and becomes ?.
  EXPECT_EQ(Format(L"\u00e9\u20ac%d", 1).text, "\xe9?1");
  // The embedded NUL ends the format before %d, so the argument goes unused.
  EXPECT_EQ(Format(std::wstring(L"AB\0%d", 5).c_str(), 1).text, "AB");
  std::wstring out;
  ASSERT_EQ(CFormattedIo::FormatToString(&out, nullptr, L"%c", 0xE9), S_OK);
  EXPECT_EQ(out, L"\u00e9");
}

// A format without conversions formats into a string exactly as the engine
// writes it to a buffer: ISO-8859-1, ended at a NUL, line feeds kept.
TEST_F(PrintfEngineTest, FormatToStringOfPlainTextMatchesTheWrittenBytes) {
  // Covers U+00FF, the last ISO-8859-1 character, U+0100, the first beyond, an embedded NUL, line
  // feeds and a long text.
  const std::wstring formats[] = {L"V?", L"A\u00ff\u0100\u20acB", std::wstring(L"AB\0CD", 5),
                                  L"*CLS\nV?\n", L"\u00e9", L"plain text longer than any short string"};
  for (const std::wstring& format : formats) {
    SCOPED_TRACE(NarrowToWide(WideToNarrow(format)));
    RecordingBuffer buffer;
    ASSERT_EQ(CFormattedIo::Printf(&buffer, nullptr, format.c_str()), S_OK);
    std::string written;
    for (const auto& w : buffer.writes) written += w.bytes;
    std::wstring out = L"X";
    ASSERT_EQ(CFormattedIo::FormatToString(&out, nullptr, format.c_str()), S_OK);
    EXPECT_EQ(out, L"X" + NarrowToWide(written));
  }
}

// A write format and a read format share one cursor: the write takes exactly
// its arguments and leaves the rest where the next reader finds them.
int WriteThenNextInt(RecordingBuffer* buffer, const wchar_t* format, ...) {
  va_list list;
  va_start(list, format);
  va_list copy;
  // The cursor consumes the copy, so both lists are ended separately.
  va_copy(copy, list);
  ArgCursor args(&copy);
  const HRESULT hr = CFormattedIo::VPrintf(buffer, nullptr, format, args);
  // After a successful write, the next int is the first argument the format did not use; -1 marks
  // failure.
  const int next = SUCCEEDED(hr) ? args.NextInt() : -1;
  va_end(copy);
  va_end(list);
  return next;
}

TEST_F(PrintfEngineTest, CursorMovesPastExactlyTheArgumentsUsed) {
  const short values[] = {1, 2};
  // Width 8 and precision 2 give "    1.50", 1 << 33 is 8589934592, and %,2hd prints both shorts
  // of values joined by a comma.
  EXPECT_EQ(WriteThenNextInt(&buffer_, L"%*.*lf %Id %,2hd %s", 8, 2, 1.5, 1LL << 33, values, L"ab", 77), 77);
  EXPECT_EQ(buffer_.All(), "    1.50 8589934592 1,2 ab");
}

TEST(CStringWriterTest, AppendsBytesAsCharactersAndRefusesReads) {
  std::wstring target = L">";
  CFormattedIo::CCStringWriter writer(&target);
  char c = 0;
  LONG n = 0;
  EXPECT_EQ(writer.GetChar(&c), E_NOTIMPL);
  EXPECT_EQ(writer.Read(&c, 1, &n, false), E_NOTIMPL);
  EXPECT_EQ(writer.UngetChar(), E_NOTIMPL);
  EXPECT_EQ(writer.FlushRead(), E_NOTIMPL);
  EXPECT_EQ(writer.GetReadBufferSize(&n), E_NOTIMPL);
  writer.SetSwapBytes(true);
  // The swap setting is ignored and always reads false.
  EXPECT_FALSE(writer.GetSwapBytes());
  EXPECT_EQ(writer.FlushWrite(true), S_OK);

  EXPECT_EQ(writer.PutChar('\xff', true), S_OK);
  EXPECT_EQ(writer.Write("ab", &n, false), S_OK);
  EXPECT_EQ(n, 2);
  CBstr bstr(L"\u00e4\u0100");
  EXPECT_EQ(writer.Write(bstr.Get(), &n, false), S_OK);
  // 0xFF widens to U+00FF, and the BSTR's U+0100 falls outside ISO-8859-1 and becomes ?.
  EXPECT_EQ(target, L">\u00ffab\u00e4?");
}

TEST(CStringWriterTest, SafeArrayWriteStaysInsideTheArray) {
  std::wstring target;
  CFormattedIo::CCStringWriter writer(&target);
  const BYTE bytes[] = {'x', 'y', 'z'};
  CSafeArray array(write_fakes::MakeVector(VT_UI1, bytes, 3));
  LONG n = 0;
  EXPECT_EQ(writer.Write(array.Get(), 2, &n, false), S_OK);
  EXPECT_EQ(target, L"xy");
  // A count of 4 exceeds the 3 elements, so nothing is appended.
  EXPECT_EQ(writer.Write(array.Get(), 4, &n, false), E_INVALIDARG);
  EXPECT_EQ(writer.Write(static_cast<SAFEARRAY*>(nullptr), 1, &n, false), E_INVALIDARG);
  const LONG longs[] = {1};
  CSafeArray other(write_fakes::MakeVector(VT_I4, longs, 1));
  // An array of 32-bit integers is refused; only byte arrays are written.
  EXPECT_EQ(writer.Write(other.Get(), 1, &n, false), E_INVALIDARG);
  EXPECT_EQ(target, L"xy");
}

}  // namespace
