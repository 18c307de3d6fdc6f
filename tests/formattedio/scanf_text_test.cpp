// Literal text, characters, lines, tokens and scansets.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "formattedio/formatted_io.h"
#include "formattedio/scanf/scan_token.h"
#include "scan_fixture_support.h"

namespace formattedio_test {
namespace {

// The tests below use the fixture's Scan, Reply, Reset, Rest and SentinelUntouched helpers and its
// buffer_ and io_ members. Each case that scans again calls Reset first, so it starts on a fresh
// reply.
class ScanfTextTest : public ScanfFixture {};

// One conversion into a char array of 16 bytes, then what is left.
TEST_F(ScanfTextTest, ConversionsIntoACharArray) {
  // One case holds the reply queued as a message, the format, what text must hold, the status, and
  // what RestOfMessage must find left of the message. line feeds SCOPED_TRACE so that a failure
  // names its row.
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    const char* want;
    HRESULT hr;
    const char* rest;
  };
  // For %s, %T and %t, the rows expect the width to count the terminating NUL: %5s on "abcdefgh"
  // stores "abcd" and %4T stores "abc". The status is S_MORE_DATA while message bytes remain and
  // S_OK once the message is used up. %16T on "ab\ncd" keeps the line feed, %t keeps any byte up
  // to the end of the message, and a scanset with no match stores an empty string.
  const Row rows[] = {
      {__LINE__, "abcdefgh ijk\r\n", L"%5s", "abcd", S_MORE_DATA, "ijk"},
      {__LINE__, "abcd efg\r\n", L"%5s", "abcd", S_MORE_DATA, "efg"},
      {__LINE__, "  ab\tc d\r\n", L"%16s", "ab\tc", S_MORE_DATA, " d"},
      {__LINE__, "abc\r\n", L"%16s", "abc", S_OK, ""},
      {__LINE__, "12,34\r\n", L"%16[^,]", "12", S_MORE_DATA, ",34"},
      {__LINE__, "12,34\r\n", L"%16[0-9]", "12", S_MORE_DATA, ",34"},
      {__LINE__, "abc123\r\n", L"%2[a-z]", "ab", S_MORE_DATA, "c123"},
      {__LINE__, ",34\r\n", L"%16[^,]", "", S_MORE_DATA, ",34"},
      {__LINE__, "ab\ncd\r\n", L"%16T", "ab\n", S_MORE_DATA, "cd"},
      {__LINE__, "abcdef\ngh\r\n", L"%4T", "abc", S_MORE_DATA, "gh"},
      {__LINE__, "a b\x01\xff\r\n", L"%16t", "a b\x01\xff", S_OK, ""},
      {__LINE__, "abcdefgh\r\n", L"%4t", "abc", S_OK, ""},
      {__LINE__, "\r\n", L"%16t", "", S_OK, ""},
      {__LINE__, "   \r\n", L"%16s", "", E_UNEXPECTED, ""},
      {__LINE__, "\r\n", L"%16[a-z]", "", E_UNEXPECTED, ""},
      {__LINE__, "abc\r\n", L"%s", "", E_INVALIDARG, ""},  // no width: the array could overflow
      {__LINE__, "abc\r\n", L"%[a-z]", "", E_INVALIDARG, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    // Each row gets a new scripted io and buffer, so a message left over by one row is never read
    // by the next.
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.AddMessage(row.reply);
    char text[16];
    // Filling with '#' makes EXPECT_STREQ fail unless the engine itself wrote the terminating NUL.
    std::memset(text, '#', sizeof text);
    const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, row.format, text);
    EXPECT_EQ(hr, row.hr);
    // Failing rows check only the status; their want and rest are not compared.
    if (FAILED(hr)) continue;
    EXPECT_STREQ(text, row.want);
    EXPECT_EQ(formattedio_test::RestOfMessage(buffer, hr), row.rest);
  }
}

// The host sscanf is the oracle: every set is run over every reply and the stored texts must
// match. Width 15 keeps both results inside the 16-byte arrays.
TEST_F(ScanfTextTest, ScansetsAgreeWithGlibc) {
  const char* const sets[] = {"%15[a-z]", "%15[^a-c]", "%15[0-9.e+-]", "%15[^ ]", "%15[-x]", "%15[a-]"};
  const char* const replies[] = {"hello world", "abcdef", "-1.5e+3x", "x-y", "a-b-c"};
  for (const char* set : sets) {
    for (const char* reply : replies) {
      SCOPED_TRACE(std::string(set) + " on " + reply);
      CScriptedLowLevelIo io;
      CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
      io.AddMessage(std::string(reply) + "\r\n");
      char got[16] = {};
      char oracle[16] = {};
      // The sets are plain ASCII, so widening them byte by byte gives the same format in wide
      // characters.
      const std::wstring format(set, set + std::strlen(set));
      const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, format.c_str(), got);
      // sscanf returns 1 only when it stored the conversion.
      if (std::sscanf(reply, set, oracle) == 1) {
        EXPECT_TRUE(SUCCEEDED(hr));
        EXPECT_STREQ(got, oracle);
      } else {
        EXPECT_STREQ(got, "");  // glibc fails on an empty match; the engine stores it
      }
    }
  }
}

// Whether glibc's sscanf("%1[...]") takes the byte b; a NUL ends its input.
bool GlibcTakes(const std::string& scanset, unsigned char b) {
  // The input is the byte alone followed by a NUL. For b = 0 the input would be empty, which is
  // why the caller's loop starts at 1.
  const char input[2] = {static_cast<char>(b), '\0'};
  char out[2] = {};
  // Width 1 makes sscanf take at most this one byte, so out needs room only for it and the NUL.
  return std::sscanf(input, ("%1" + scanset).c_str(), out) == 1;
}

// Builds the engine's stop set for the bracketed scanset and requires NUL to stop. It then checks
// all 255 non-NUL bytes: a byte must stop the token exactly when glibc would not take it. ASSERT
// returns from this helper at the first mismatch and reports the byte.
void ExpectGlibcMembership(const std::string& scanset) {
  SCOPED_TRACE("scanset " + scanset);
  CFormattedIo::StopSet stops;
  ASSERT_EQ(CFormattedIo::StopSet::FromScanset(scanset, &stops), S_OK);
  EXPECT_TRUE(stops.Stops('\0'));
  for (unsigned b = 1; b < 256; ++b) {
    ASSERT_EQ(stops.Stops(static_cast<char>(b)), !GlibcTakes(scanset, static_cast<unsigned char>(b))) << "byte " << b;
  }
}

// Every byte of every scanset belongs exactly where glibc puts it: ranges,
// chained ranges ("a-c-e"), reversed ones, a "-" or "^" at either end, an
// empty set (glibc takes nothing), bytes above 0x7F.
TEST(ScansetMembership, IsGlibcsForEveryByte) {
  // Hand-picked sets covering the cases listed above. Each keeps its brackets, as FromScanset
  // takes them.
  const char* const table[] = {
      "[a-z]",   "[^a-z]",  "[a-c-e]", "[^a-c-e]", "[c-a-e]", "[a-b-a]", "[z-a]",   "[a-a]",  "[a-]",
      "[-a]",    "[^-a]",   "[-]",     "[^-]",     "[--/]",   "[+--]",   "[a--]",   "[!--]",  "[a-c-]",
      "[^^]",    "[^]",     "[]",      "[^x]",     "[x^]",    "[ -#]",   "[0-9.e+-]", "[\x80-\xff]",
      "[^\x01-\x7f]", "[a\\-c]", "[0-9a-fA-F]", "[\t\n\r ]",
  };
  for (const char* scanset : table) ExpectGlibcMembership(scanset);
  // A fixed-seed sample of short sets over the characters that matter.
  const char alphabet[] = {'a', 'b', 'c', 'x', '-', '-', '^', '0', '9', ' ', '\x7f', '\x80', '\xff'};
  // A fixed seed makes the 400 sets the same on every run, so a failure can be reproduced.
  std::mt19937 random(20240611);
  for (int i = 0; i < 400; ++i) {
    std::string scanset = "[";
    // Lengths run from 0 to 6, so the empty set "[]" is generated too.
    const size_t length = random() % 7;
    for (size_t k = 0; k < length; ++k) scanset.push_back(alphabet[random() % sizeof alphabet]);
    ExpectGlibcMembership(scanset + "]");
  }
}

// Reads through the fixture with sets whose meaning is tricky. Each row leaves a byte after the
// token, so the status is always S_MORE_DATA.
TEST_F(ScanfTextTest, ScansetsReadAsGlibcDefinesThem) {
  struct Row {
    int line;
    std::string reply;
    const wchar_t* format;
    const char* want;
    std::string rest;
  };
  // [a-c-e] chains a-c and c-e, so "abcdef;" yields "abcde" and leaves "f;". In [a-] the trailing
  // '-' is literal. The NUL row is built with an explicit length so that the NUL stays in the
  // reply and must end the token, even though the set excludes only 'a' and ';'.
  const Row rows[] = {
      {__LINE__, "abcdef;", L"%15[a-c-e]", "abcde", "f;"},
      {__LINE__, "-ab-", L"%15[a-]", "-a", "b-"},
      {__LINE__, std::string("xy\0z;", 5), L"%15[^a;]", "xy", std::string("\0z;", 3)},  // NUL stops
      {__LINE__, "\xe9\xff.;", L"%15[\x80-\xff]", "\xe9\xff", ".;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    Reply(row.reply + "\r\n");
    char got[16] = {};
    const HRESULT hr = CFormattedIo::Scanf(&buffer_, nullptr, row.format, got);
    EXPECT_EQ(hr, S_MORE_DATA);
    EXPECT_STREQ(got, row.want);
    EXPECT_EQ(Rest(hr), row.rest);
  }
}

TEST_F(ScanfTextTest, CharactersAreTakenAsTheyCome) {
  // Default %c takes exactly one byte and writes no NUL, so c[1] must keep its '#'.
  char c[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(Scan("x\r\n", L"%c", c), S_OK);
  EXPECT_EQ(c[0], 'x');
  EXPECT_EQ(c[1], '#');
  EXPECT_TRUE(SentinelUntouched());
}

// With # the count argument gives the array size in and the number of bytes stored out: 8 goes in
// and 3 comes back for " ab". %c does not skip the leading space.
TEST_F(ScanfTextTest, CharacterCountsGoBackThroughTheCountArgument) {
  char c[8] = {};
  LONG count = 8;
  EXPECT_EQ(Scan(" ab\r\n", L"%#c", &count, c), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::string(c, 3), " ab");
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfTextTest, LiteralWhiteSpaceMatchesAnyRunButAtTheEndOnlyOneByte) {
  char c = 0;
  // The literal space matches the run of four spaces here, and in the next case it matches none.
  EXPECT_EQ(Scan("A    B!\r\n", L"A B%c", &c), S_OK);
  EXPECT_EQ(c, '!');
  Reset();
  EXPECT_EQ(Scan("AB!\r\n", L"A B%c", &c), S_OK);
  Reset();
  // The space just before %c matches only one byte, so %c gets the second space and "x" remains,
  // hence S_MORE_DATA.
  EXPECT_EQ(Scan("A  x\r\n", L"A %c", &c), S_MORE_DATA);
  EXPECT_EQ(c, ' ');
  Reset();
  // %% matches a literal percent sign.
  EXPECT_EQ(Scan("100%\r\n", L"100%%", &c), S_OK);
  Reset();
  EXPECT_EQ(Scan("A C\r\n", L"A B", &c), E_UNEXPECTED);
}

TEST_F(ScanfTextTest, HashCountsSizeTheArrayAndGetTheLengthBack) {
  char text[4] = {'#', '#', '#', '#'};
  LONG count = 4;
  // A count of 4 leaves room for three characters and the NUL. "abcdef" stores "abc" and count
  // comes back as 3. The rest of the token is dropped, so the call ends with S_OK.
  EXPECT_EQ(Scan("abcdef\r\n", L"%#s", &count, text), S_OK);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(count, 3);
  Reset();
  count = 0;
  text[0] = '#';
  EXPECT_EQ(Scan("abcdef\r\n", L"%#s", &count, text), S_OK);
  EXPECT_EQ(text[0], '#');  // a count of 0 stores nothing, not even the NUL
  EXPECT_EQ(count, 0);
  Reset();
  count = -1;
  // A negative count and a null count pointer are both refused with E_INVALIDARG.
  EXPECT_EQ(Scan("abcdef\r\n", L"%#s", &count, text), E_INVALIDARG);
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%#s", static_cast<LONG*>(nullptr), text), E_INVALIDARG);
}

TEST_F(ScanfTextTest, BstrAndWideStringDestinations) {
  CBstr word(L"old");
  std::wstring rest = L"stale";
  // %$Bs replaces the CBstr's old text, and %$Ct fills the std::wstring with the rest of the
  // message. Byte 0xB5 is expected back as U+00B5.
  EXPECT_EQ(Scan("MODE \xB5V tail\r\n", L"MODE %$Bs %$Ct", &word, &rest), S_OK);
  EXPECT_EQ(word.Str(), L"\u00B5V");
  EXPECT_EQ(rest, L"tail");
  Reset();
  EXPECT_EQ(Scan("x\r\n", L"%$Bs", static_cast<BSTR*>(nullptr)), E_INVALIDARG);
}

TEST_F(ScanfTextTest, SuppressedConversionsTakeNoArgument) {
  LONG value = 0;
  // Each %* conversion reads its token but takes no argument. "skip", "2" and "words" are dropped,
  // and the one pointer goes to %d, which gets 42.
  EXPECT_EQ(Scan("skip 2 words 42\r\n", L"%*s %*c %*s%d", &value), S_OK);
  EXPECT_EQ(value, 42);
}

// A stop character that is the last byte of the message ends the token there:
// it is neither stored nor given back, and the message is exhausted (status
// 0), so no caller reads on into the next message.
TEST_F(ScanfTextTest, StopCharacterThatEndsTheMessageIsNeitherStoredNorGivenBack) {
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    const char* want;
  };
  const Row rows[] = {
      {__LINE__, "abc \r\n", L"%16s", "abc"},
      {__LINE__, "12,\r\n", L"%16[^,]", "12"},
      {__LINE__, "12;\r\n", L"%16[0-9]", "12"},
      {__LINE__, "ab\n\r\n", L"%16T", "ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Reset();
    char text[16] = {};
    EXPECT_EQ(Scan(row.reply, row.format, text), S_OK);
    EXPECT_STREQ(text, row.want);
    EXPECT_TRUE(SentinelUntouched());
  }
  // Starting at -1 makes a stored 0 visible.
  LONG mode = -1;
  Reset();
  // The expected numbers match the mode words in FakeEnumFormatter's table: "R" is 2 and "C" is 0.
  EXPECT_EQ(Scan("R;\r\n", L"%{QuobelModeEnum}[^;]", &mode), S_OK);
  EXPECT_EQ(mode, 2);
  Reset();
  EXPECT_EQ(Scan("C \r\n", L"%{QuobelModeEnum}s", &mode), S_OK);
  EXPECT_EQ(mode, 0);
}

// The literal right after such a token still matches the stop character it
// took; a conversion there finds the reply ended.
TEST_F(ScanfTextTest, LiteralAfterATokenMatchesTheStopCharacterThatEndedTheMessage) {
  char text[8] = {};
  // The ',' literal consumes the comma the token stopped at, and a space before it matches zero
  // bytes. ';' does not match that comma, and %c finds nothing left.
  EXPECT_EQ(Scan("12,\r\n", L"%8[^,],", text), S_OK);
  EXPECT_STREQ(text, "12");
  Reset();
  EXPECT_EQ(Scan("12,\r\n", L"%8[^,] ,", text), S_OK);
  Reset();
  EXPECT_EQ(Scan("12,\r\n", L"%8[^,];", text), E_UNEXPECTED);
  Reset();
  char c = 0;
  EXPECT_EQ(Scan("12,\r\n", L"%8[^,]%c", text, &c), E_UNEXPECTED);
  EXPECT_TRUE(SentinelUntouched());
}

// %lld is rejected, an empty format succeeds and a null buffer is refused, all before any read, as
// the empty io_.reads confirms.
TEST_F(ScanfTextTest, FormatsThatDoNotSplitReadNothing) {
  LONG value = 0;
  Reply("5\r\n");
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%lld", &value), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L""), S_OK);
  EXPECT_EQ(CFormattedIo::Scanf(nullptr, nullptr, L"%d", &value), E_INVALIDARG);
  EXPECT_TRUE(io_.reads.empty());
}

TEST_F(ScanfTextTest, ReadsOverAStringWriterFailWithNotImplemented) {
  std::wstring target;
  CFormattedIo::CCStringWriter writer(&target);
  LONG value = 0;
  // Scanf over a string writer reports E_NOTIMPL.
  EXPECT_EQ(CFormattedIo::Scanf(&writer, nullptr, L"%d", &value), E_NOTIMPL);
}

// The message is 6000 bytes against the 1000 passed to Reply, and %$Ct must still return the whole
// line.
TEST_F(ScanfTextTest, MessageLongerThanTheBufferReadWhole) {
  const std::string line(6000, 'x');
  Reply(line + "\r\n", 1000);
  std::wstring text;
  EXPECT_EQ(CFormattedIo::Scanf(&buffer_, nullptr, L"%$Ct", &text), S_OK);
  EXPECT_EQ(text.size(), 6000u);
  EXPECT_TRUE(SentinelUntouched());
}

}  // namespace
}  // namespace formattedio_test
