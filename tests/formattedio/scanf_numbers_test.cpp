// Number conversions of the scanf engine. Where a row has a C equivalent,
// glibc's sscanf of the same text is the oracle for the stored value.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "formattedio/scanf/scan_numbers.h"
#include "scan_fixture_support.h"

namespace formattedio_test {
namespace {

// Checks integer and real conversions against scripted replies, comparing the stored value, the
// HRESULT and what remains for the next item. Integer rows cover radix prefixes, widths, "@"
// prefixed radixes such as "#H1A", and each size flag's range. Real rows cover partial exponents,
// overflow against underflow, and whether a fully buffered real ends where the byte-at-a-time path
// ends it. A failed conversion must leave the destination unchanged, and S_MORE_DATA means bytes
// of the reply remain.
class ScanfNumbersTest : public ScanfFixture {};

// The line field feeds SCOPED_TRACE, so a failure names its row.
struct IntegerRow {
  int line;
  const char* reply;
  const wchar_t* format;
  const char* c_format;  // the same conversion for sscanf; null when C reads it otherwise
  long long want;
  HRESULT hr;
  const char* rest;  // what the next item would read
};

TEST_F(ScanfNumbersTest, Integers) {
  // "0X1F" gives 0 and leaves "X1F"; "0778" under %o gives 077, which is 63, and stops at 8.
  // "#Q17" is octal 17, which is 15, and "#B1012" is binary 101, which is 5, ending at "2".
  // "2147483648" overflows a LONG. Under %1d, "-5" gives one character, "-", which holds no digit.
  const IntegerRow rows[] = {
      {__LINE__, "-0042\r\n", L"%d", "%d", -42, S_OK, ""},
      {__LINE__, "+17 V\r\n", L"%d", "%d", 17, S_MORE_DATA, " V"},
      {__LINE__, "0x1F\r\n", L"%x", "%x", 31, S_OK, ""},
      {__LINE__, "1f;\r\n", L"%x", "%x", 31, S_MORE_DATA, ";"},
      {__LINE__, "0X1F\r\n", L"%x", nullptr, 0, S_MORE_DATA, "X1F"},  // only "0x" is a prefix
      {__LINE__, "0;\r\n", L"%x", "%x", 0, S_MORE_DATA, ";"},
      {__LINE__, "0\r\n", L"%x", "%x", 0, S_OK, ""},
      {__LINE__, "0778\r\n", L"%o", "%o", 077, S_MORE_DATA, "8"},
      {__LINE__, "12345\r\n", L"%3d", "%3d", 123, S_MORE_DATA, "45"},
      {__LINE__, "0x1F\r\n", L"%1x", "%1x", 0, S_MORE_DATA, "x1F"},
      {__LINE__, "12.7\r\n", L"%d", "%d", 12, S_MORE_DATA, ".7"},
      {__LINE__, "12.7\r\n", L"%@1d", nullptr, 12, S_OK, ""},
      {__LINE__, "  \t 2147483647\r\n", L"%d", "%d", 2147483647, S_OK, ""},
      {__LINE__, "-2147483648\r\n", L"%ld", "%d", -2147483648LL, S_OK, ""},
      {__LINE__, "2147483648\r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "#H1A\r\n", L"%@Hd", nullptr, 26, S_OK, ""},
      {__LINE__, " #Q17,\r\n", L"%@Qd", nullptr, 15, S_MORE_DATA, ","},
      {__LINE__, "#B1012\r\n", L"%@Bd", nullptr, 5, S_MORE_DATA, "2"},
      {__LINE__, "1A\r\n", L"%@Hd", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "#h1A\r\n", L"%@Hd", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "#H\r\n", L"%@Hd", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "-\r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "-x\r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "5\r\n", L"%1d", "%1d", 5, S_OK, ""},
      {__LINE__, "-5\r\n", L"%1d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "abc\r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "   \r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
      {__LINE__, "\r\n", L"%d", nullptr, 0, E_UNEXPECTED, ""},
  };
  for (const IntegerRow& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    // Each row builds its own I/O and buffer with "\r\n" as the read terminator, so no state
    // carries over between rows.
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.AddMessage(row.reply);
    // The value -777 shows whether a failed scan wrote anything.
    LONG value = -777;
    const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, row.format, &value);
    EXPECT_EQ(hr, row.hr);
    // No raw read may be asked for once the scripted message is used up.
    EXPECT_EQ(io.reads_past_script, 0);
    if (FAILED(row.hr)) {
      EXPECT_EQ(value, -777);
      continue;
    }
    EXPECT_EQ(value, row.want);
    if (row.c_format) {
      int oracle = 0;
      ASSERT_EQ(std::sscanf(row.reply, row.c_format, &oracle), 1);
      EXPECT_EQ(value, oracle);
    }
    EXPECT_EQ(formattedio_test::RestOfMessage(buffer, hr), row.rest);
  }
}

TEST_F(ScanfNumbersTest, IntegerSizesKeepTheirWholeRange) {
  struct Row {
    int line;
    const char* reply;
    const wchar_t* format;
    long long want;
    HRESULT hr;
  };
  const Row rows[] = {
      {__LINE__, "255", L"%bd", 255, S_OK},
      {__LINE__, "256", L"%bd", 0, E_UNEXPECTED},
      {__LINE__, "-1", L"%bu", 0, E_UNEXPECTED},
      {__LINE__, "32767", L"%hd", 32767, S_OK},
      {__LINE__, "-32768", L"%hd", -32768, S_OK},
      {__LINE__, "40000", L"%hd", 0, E_UNEXPECTED},
      {__LINE__, "ffff", L"%hx", 0, E_UNEXPECTED},  // the top bit makes it negative
      {__LINE__, "9223372036854775807", L"%Id", std::numeric_limits<long long>::max(), S_OK},
      {__LINE__, "-9223372036854775808", L"%Id", std::numeric_limits<long long>::min(), S_OK},
      {__LINE__, "9223372036854775808", L"%Id", 0, E_UNEXPECTED},
      {__LINE__, "-0x7fffffffffffffff", L"%Ix", -0x7fffffffffffffffLL, S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.AddMessage(row.reply);
    BYTE b = 0;
    SHORT s = 0;
    LONGLONG ll = 0;
    const std::wstring_view format(row.format);
    // The destination is chosen by searching the format for "b" or "h". Rows with neither use the
    // 64-bit "I" size and read into a LONGLONG.
    void* target = format.find(L'b') != std::wstring_view::npos   ? static_cast<void*>(&b)
                   : format.find(L'h') != std::wstring_view::npos ? static_cast<void*>(&s)
                                                                   : static_cast<void*>(&ll);
    EXPECT_EQ(CFormattedIo::Scanf(&buffer, nullptr, row.format, target), row.hr);
    if (FAILED(row.hr)) continue;
    const long long got = target == &b ? b : target == &s ? s : ll;
    EXPECT_EQ(got, row.want);
  }
}

struct RealRow {
  int line;
  const char* reply;
  double want;
  HRESULT hr;
  const char* rest;
  bool oracle;  // glibc's strtod-based sscanf stores the same value
};

TEST_F(ScanfNumbersTest, Doubles) {
  // "1.5E+3V" gives 1500 and leaves "V". "1.5.5;" stops at the second "." and "2e3e4;" at the
  // second "e". "1e999" and "-1.8e308" overflow and fail, while "1e-400" gives zero. ".e5", "+-1"
  // and "inf" have no valid form.
  const RealRow rows[] = {
      {__LINE__, "1.5E+3V\r\n", 1500, S_MORE_DATA, "V", true},
      {__LINE__, "12.5\r\n", 12.5, S_OK, "", true},
      {__LINE__, ".5\r\n", 0.5, S_OK, "", true},
      {__LINE__, "-.5e-1\r\n", -0.05, S_OK, "", true},
      {__LINE__, "+2.\r\n", 2.0, S_OK, "", true},
      {__LINE__, "1e\r\n", 1.0, S_OK, "", false},  // the "e" is taken, not given back
      {__LINE__, "1e+\r\n", 1.0, S_OK, "", false},
      {__LINE__, "0.1\r\n", 0.1, S_OK, "", true},
      {__LINE__, "3.14159265358979323846264338327950288\r\n", 3.14159265358979323846, S_OK, "", true},
      {__LINE__, "1.7976931348623157e308\r\n", DBL_MAX, S_OK, "", true},
      {__LINE__, "4.9406564584124654e-324\r\n", 4.9406564584124654e-324, S_OK, "", true},
      {__LINE__, "1e-400\r\n", 0.0, S_OK, "", true},  // underflow is zero, not a failure
      {__LINE__, "-1e-400\r\n", -0.0, S_OK, "", true},
      {__LINE__, "1e999\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "-1.8e308\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "+-1\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, ".e5\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "inf\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "  \r\n", 0, E_UNEXPECTED, "", false},
      // The same texts with a byte after them, so they lie whole in the buffer.
      {__LINE__, "1e;\r\n", 1.0, S_MORE_DATA, ";", false},
      {__LINE__, "1E-;\r\n", 1.0, S_MORE_DATA, ";", false},
      {__LINE__, "1.e5;\r\n", 1e5, S_MORE_DATA, ";", true},
      {__LINE__, "-.5e-1;\r\n", -0.05, S_MORE_DATA, ";", true},
      {__LINE__, "+2.;\r\n", 2.0, S_MORE_DATA, ";", true},
      {__LINE__, " \t0.1;\r\n", 0.1, S_MORE_DATA, ";", true},
      {__LINE__, "1e-400;\r\n", 0.0, S_MORE_DATA, ";", true},
      {__LINE__, "1e999;\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "+-1;\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "-+1;\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "inf;\r\n", 0, E_UNEXPECTED, "", false},
      {__LINE__, "1.5.5;\r\n", 1.5, S_MORE_DATA, ".5;", true},
      {__LINE__, "2e3e4;\r\n", 2e3, S_MORE_DATA, "e4;", true},
  };
  for (const RealRow& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.AddMessage(row.reply);
    double value = -777;
    const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, L"%lg", &value);
    EXPECT_EQ(hr, row.hr);
    if (FAILED(row.hr)) {
      EXPECT_EQ(value, -777);
      continue;
    }
    EXPECT_EQ(value, row.want);
    // EXPECT_EQ counts -0.0 and 0.0 as equal, so only signbit tells the "-1e-400" row apart.
    EXPECT_EQ(std::signbit(value), std::signbit(row.want));
    if (row.oracle) {
      double oracle = 0;
      ASSERT_EQ(std::sscanf(row.reply, "%lg", &oracle), 1);
      EXPECT_EQ(value, oracle);
    }
    EXPECT_EQ(formattedio_test::RestOfMessage(buffer, hr), row.rest);
  }
}

TEST_F(ScanfNumbersTest, FloatsRefuseOnlyWhatLiesBeyondTheirRange) {
  struct Row {
    int line;
    const char* reply;
    HRESULT hr;
  };
  // 3.4028234663852886e38 is the largest float and is accepted, while 3.5e38 lies beyond it and is
  // refused.
  const Row rows[] = {
      {__LINE__, "3.4028234663852886e38", S_OK},
      {__LINE__, "-3.4028234663852886e38", S_OK},
      {__LINE__, "3.5e38", E_UNEXPECTED},
      {__LINE__, "1e-39", S_OK},   // subnormal
      {__LINE__, "1e-320", S_OK},  // underflows to zero
      {__LINE__, "0.333333333333333314829616256247", S_OK},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    io.AddMessage(row.reply);
    float value = -777;
    EXPECT_EQ(CFormattedIo::Scanf(&buffer, nullptr, L"%g", &value), row.hr);
    if (FAILED(row.hr)) continue;
    float oracle = 0;
    ASSERT_EQ(std::sscanf(row.reply, "%g", &oracle), 1);
    EXPECT_EQ(value, oracle);
  }
}

TEST_F(ScanfNumbersTest, LiteralsAroundNumbers) {
  double slew = 0;
  EXPECT_EQ(Scan("SLEW 100\r\n", L"SLEW %lg", &slew), S_OK);
  EXPECT_EQ(slew, 100.0);
  EXPECT_TRUE(SentinelUntouched());
  Reset();
  LONG a = 0, b = 0;
  // A blank in the format matches the run of four blanks after "A".
  EXPECT_EQ(Scan("A    7,B8\r\n", L"A %d,B%d", &a, &b), S_OK);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfNumbersTest, ReplyThatEndsBeforeTheFormatIsAFailure) {
  LONG first = 0, second = -1;
  // The first value is stored before the reply runs out, yet the whole call fails and the second
  // destination stays at -1.
  EXPECT_EQ(Scan("5\r\n", L"%d%d", &first, &second), E_UNEXPECTED);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, -1);
  EXPECT_TRUE(SentinelUntouched());
  Reset();
  double value = 0;
  // The reply ends at "VOL" while the literal still needs "T".
  EXPECT_EQ(Scan("VOL\r\n", L"VOLT %lg", &value), E_UNEXPECTED);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfNumbersTest, TrailingBlankLiteralNeedsNoBytes) {
  LONG value = 0;
  // The format's trailing "\n" matches the end of the reply without needing a byte.
  EXPECT_EQ(Scan("5\r\n", L"%d\n", &value), S_OK);
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(SentinelUntouched());
}

TEST_F(ScanfNumbersTest, NumbersSplitAcrossRawReads) {
  for (const size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
    SCOPED_TRACE(chunk);
    CScriptedLowLevelIo io;
    CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
    // Chunks of 1, 2, 3 and 7 bytes split the exponent and the "#H" prefix across raw reads.
    // -1.25e+2 is -125 and #H7f is 127.
    io.AddMessage("VOLT -1.25e+2;CURR #H7f\r\n", chunk);
    double volt = 0;
    LONG curr = 0;
    EXPECT_EQ(CFormattedIo::Scanf(&buffer, nullptr, L"VOLT %lf;CURR %@Hd", &volt, &curr), S_OK);
    EXPECT_EQ(volt, -125.0);
    EXPECT_EQ(curr, 127);
    EXPECT_TRUE(io.ScriptDone());
    EXPECT_EQ(io.reads_past_script, 0);
  }
}

// A real whose bytes are already buffered (the literal in front made the raw
// read) is read by the fast path; delivered a byte per raw read it goes through
// the state machine. Both take the same bytes and leave the same rest.
TEST_F(ScanfNumbersTest, BufferedRealsEndWhereTheStateMachineEndsThem) {
  struct Row {
    int line;
    const char* text;
    double want;
    const char* rest;
  };
  const Row rows[] = {
      {__LINE__, "1e5e", 1e5, "e"},
      {__LINE__, "1E5E;", 1e5, "E;"},
      {__LINE__, "2.5e+3e-1;", 2.5e3, "e-1;"},
      {__LINE__, "-1.5e-2E", -1.5e-2, "E"},
      {__LINE__, "1e;", 1.0, ";"},
      {__LINE__, "1e+;", 1.0, ";"},
      {__LINE__, "7.e2x", 700.0, "x"},
  };
  for (const Row& row : rows) {
    for (const size_t chunk : {size_t{1}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "line " << row.line << ", raw reads of " << chunk);
      CScriptedLowLevelIo io;
      CInstrBuffer buffer(&io, &reporter_, "\r\n", "\n");
      // The "V" literal triggers the first raw read. With 1u << 20 bytes per read, the whole real
      // is buffered at once; with 1 byte per read it arrives in pieces. Both must stop at the same
      // byte.
      io.AddMessage(std::string("V") + row.text + "\r\n", chunk);
      double value = 0;
      const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, L"V%lg", &value);
      EXPECT_EQ(hr, S_MORE_DATA);
      EXPECT_EQ(value, row.want);
      EXPECT_EQ(formattedio_test::RestOfMessage(buffer, hr), row.rest);
    }
  }
  // Elements after the first of a real list take the fast path too.
  Reset();
  double list[2] = {};
  LONG last = 0;
  // The list reads 1 and 2e3 and stops at "e4". The format's "e" literal then consumes the "e",
  // and %d reads 4.
  EXPECT_EQ(Scan("1,2e3e4\r\n", L"%,2lfe%d", list, &last), S_OK);
  EXPECT_EQ(list[1], 2e3);
  EXPECT_EQ(last, 4);
}

TEST_F(ScanfNumbersTest, DecimalScanOverABufferForTheSessionReads) {
  Reply(" -2.5e1 V\r\n");
  double value = 0;
  // The leading blank is skipped, "-2.5e1" gives -25, and " V" is left.
  EXPECT_EQ(CFormattedIo::ScanDecimal(&buffer_, 0, 100, &value), S_MORE_DATA);
  EXPECT_EQ(value, -25.0);
  EXPECT_EQ(Rest(S_MORE_DATA), " V");
}

TEST_F(ScanfNumbersTest, ConvertTextTakesItsRadixAndRange) {
  LONG l = 0;
  EXPECT_EQ(CFormattedIo::ConvertText<LONG>("-0x10", &l, 16), S_OK);
  EXPECT_EQ(l, -16);
  EXPECT_EQ(CFormattedIo::ConvertText<LONG>("12.7", &l, 10), S_OK);
  EXPECT_EQ(l, 12);
  EXPECT_EQ(CFormattedIo::ConvertText<LONG>("", &l, 10), E_UNEXPECTED);
  double d = 0;
  // With radix 16, "7fffffff" converts as 2147483647 while "80000000" fails.
  EXPECT_EQ(CFormattedIo::ConvertText<double>("7fffffff", &d, 16), S_OK);
  EXPECT_EQ(d, 2147483647.0);
  EXPECT_EQ(CFormattedIo::ConvertText<double>("80000000", &d, 16), E_UNEXPECTED);
  EXPECT_EQ(CFormattedIo::ConvertText<double>("1", nullptr, 10), E_POINTER);
  LONG radix = 0;
  // An unknown prefix letter fails and sets the radix to -1.
  EXPECT_EQ(CFormattedIo::GetNumberPrefixRadix('X', &radix), E_UNEXPECTED);
  EXPECT_EQ(radix, -1);
  EXPECT_EQ(CFormattedIo::GetNumberPrefixRadix('Q', nullptr), E_POINTER);
}

}  // namespace
}  // namespace formattedio_test
