// The C-compatible conversions of the printf engine, against the C library.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/text_encoding.h"
#include "tests/formattedio/write_fakes_support.h"

namespace {

using write_fakes::Format;

template <class... A>
std::string CFormat(const std::string& format, A... args) {
  // The largest output here, %f of the largest double, is 309 integer digits plus ".000000", well
  // inside 4096 bytes.
  std::string out(4096, '\0');
  const int n = std::snprintf(out.data(), out.size(), format.c_str(), args...);
  // snprintf returns the length it would have written; a negative result becomes empty text,
  // otherwise the string is cut back to that length, dropping the unused NULs.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// The engine's format may differ from the C one only in its size letters.
template <class... A>
void ExpectLikeC(const std::string& engine, const std::string& c, A... args) {
  SCOPED_TRACE("engine format [" + engine + "], C format [" + c + "]");
  // The engine reads a wide format, so the narrow engine format is widened; both sides get the
  // same arguments.
  const auto got = Format(NarrowToWide(engine).c_str(), args...);
  EXPECT_EQ(got.hr, S_OK);
  EXPECT_EQ(got.text, CFormat(c, args...));
}

TEST(PrintfConversionsTest, DriverCommandsAndSizeLetters) {
  struct Row {
    int line;
    const wchar_t* format;
    double real;
    long long integer;
    // Picks whether real or integer is passed; the other field is ignored.
    bool is_real;
    std::string want;
  };
  const Row rows[] = {
      {__LINE__, L"SLEW %0.15lg", 0.5, 0, true, "SLEW 0.5"},
      {__LINE__, L"SLEW %0.15lg", 10000.0, 0, true, "SLEW 10000"},
      {__LINE__, L"VLIM %0.15lg", 0.1, 0, true, "VLIM 0.1"},
      {__LINE__, L"%0.15lg", 1e-7, 0, true, "1e-07"},
      {__LINE__, L"%hd", 0, -2, false, "-2"},
      {__LINE__, L"%hd", 0, 70000, false, "4464"},
      {__LINE__, L"%hx", 0, -2, false, "fffe"},
      {__LINE__, L"%bd", 0, 511, false, "255"},
      {__LINE__, L"%bx", 0, -1, false, "ff"},
      {__LINE__, L"%ld", 0, -5, false, "-5"},
      {__LINE__, L"%u", 0, -1, false, "4294967295"},
      {__LINE__, L"%x", 0, -1, false, "ffffffff"},
      {__LINE__, L"%+.0d|", 0, 0, false, "+|"},
      {__LINE__, L"%5.0d|", 0, 0, false, "     |"},
      {__LINE__, L"%Lf", 2.5, 0, true, "2.500000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    // Integers are narrowed to int first, so a result such as %hd of 70000 giving 4464 (70000 -
    // 65536) or %bd of 511 giving 255 comes from the size letter alone.
    const auto got = r.is_real ? Format(r.format, r.real) : Format(r.format, static_cast<int>(r.integer));
    EXPECT_EQ(got.hr, S_OK);
    EXPECT_EQ(got.text, r.want);
  }
  const auto wide = Format(L"%Id %Ix", 1LL << 40, -1LL);
  EXPECT_EQ(wide.text, "1099511627776 ffffffffffffffff");
}

TEST(PrintfConversionsTest, CharacterConversion) {
  EXPECT_EQ(Format(L"%c%-3c|%3c", 'a', 'b', 'c').text, "ab  |  c");
  // Only the low byte of 0x141 is kept, 0x41, which is A.
  EXPECT_EQ(Format(L"%c", 0x141).text, "A");
  // A NUL cannot travel as the C string the character is written as.
  const auto nul = Format(L"x%3c", 0);
  // The whole call fails and no text survives, not even the x before the conversion.
  EXPECT_EQ(nul.hr, E_UNEXPECTED);
  EXPECT_EQ(nul.text, "");
}

TEST(PrintfConversionsTest, TableMatchesCLibrary) {
  ExpectLikeC("%d|%i|%o|%u|%x", "%d|%i|%o|%u|%x", 42, -42, 8, 3000000000u, 255);
  // With a precision, C ignores the 0 flag, so %05.3d pads 8 with spaces around 008.
  ExpectLikeC("%+d|% d|%+ d|%-5d|%05d|%-05d|%5.3d|%05.3d", "%+d|% d|%+ d|%-5d|%05d|%-05d|%5.3d|%05.3d", 1, 2,
              3, -4, -5, 6, -7, 8);
  // %.0o of 0 prints nothing while plain %o of 0 prints 0.
  ExpectLikeC("%+u|% x|%08x|%.0o|%o", "%+u|% x|%08x|%.0o|%o", 7u, 255u, 48879u, 0u, 0u);
  ExpectLikeC("%d %d", "%d %d", std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  ExpectLikeC("%Id|%+020Id|%Io|%Iu", "%lld|%+020lld|%llo|%llu", std::numeric_limits<long long>::min(),
              std::numeric_limits<long long>::max(), -1LL, -1LL);
  ExpectLikeC("%f|%e|%E|%g|%G", "%f|%e|%E|%g|%G", 3.14159, 314.159, 0.000314, 1e-5, 1e20);
  // 2.5 at %.0f and %.0e is a rounding tie, and 95.0 at %.1g must carry to 1e+02.
  ExpectLikeC("%.0f|%.0e|%.0g|%.1g|%.20g", "%.0f|%.0e|%.0g|%.1g|%.20g", 2.5, 2.5, 0.00025, 95.0, 0.1);
  ExpectLikeC("%010.3f|%-10.2e|%+g|% G|%+010E", "%010.3f|%-10.2e|%+g|% G|%+010E", -1.5, 1e100, 0.0, 1e-300,
              -0.0);
  // Signed and padded infinities and NaNs must come out exactly as this C library prints them.
  ExpectLikeC("%f|%E|%08g|%-8G|%+f|% e", "%f|%E|%08g|%-8G|%+f|% e", std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan(""),
              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity());
  ExpectLikeC("%.300f", "%.300f", 1e-300);
  ExpectLikeC("%f", "%f", std::numeric_limits<double>::max());
  // At the default precision 6, 123456.0 stays fixed while 1234567.0 switches to 1.23457e+06.
  ExpectLikeC("%g|%g|%g", "%g|%g|%g", std::numeric_limits<double>::denorm_min(), 123456.0, 1234567.0);
  // A negative star width -5 left-justifies in 5 columns, and a negative star precision counts as
  // none, so %.*f with -3 prints 2.500000.
  ExpectLikeC("%*d|%-*d|%*d|%.*d|%.*f", "%*d|%-*d|%*d|%.*d|%.*f", 5, 1, 5, 2, -5, 3, -1, 4, -3, 2.5);
  // -12 zero-padded to 6 columns is -00012; 3.14159 in 9 columns at 2 decimals is 000003.14.
  ExpectLikeC("%0*d|%0*.*f", "%0*d|%0*.*f", 6, -12, 9, 2, 3.14159);
  ExpectLikeC("100%% %d%%", "100%% %d%%", 5);
  ExpectLikeC("%hd|%hu|%hx|%ho", "%hd|%hu|%hx|%ho", 70000, -2, -1, -1);
}

TEST(PrintfConversionsTest, StringsMatchCLibrary) {
  const struct {
    const char* format;
    const char* text;
  } rows[] = {{"%s", "abc"},    {"%5s", "ab"},    {"%-5s|", "ab"}, {"%.1s", "abc"},
              {"%5.2s", "abc"}, {"%.0s|", "abc"}, {"%s", ""},      {"%-3.5s|", "abcdef"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.format);
    const std::wstring text = NarrowToWide(r.text);
    // The engine gets the text widened and the C library the narrow original; the rows are ASCII,
    // so both hold the same characters.
    const auto got = Format(NarrowToWide(r.format).c_str(), text.c_str());
    EXPECT_EQ(got.hr, S_OK);
    EXPECT_EQ(got.text, CFormat(r.format, r.text));
  }
}

// Fixed-seed sample of flags, widths, precisions, conversions and values.
class RandomSpecifier {
 public:
  // Keeps a reference, so every draw advances the test's one seeded generator, which must outlive
  // this object.
  explicit RandomSpecifier(std::mt19937_64& rng) : rng_(rng) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // True when a draw from 1 to 100 is at most percent, so Chance(30) holds 30 times in 100.
  bool Chance(int percent) { return Int(1, 100) <= percent; }

  // Draws zero to three flags with repetition, so duplicates such as "--" occur too.
  std::string Flags(std::string_view allowed) {
    std::string flags;
    for (int n = Int(0, 3); n > 0; --n)
      flags += allowed[static_cast<size_t>(Int(0, static_cast<int>(allowed.size()) - 1))];
    return flags;
  }
  // Width or precision: none, digits, or "*" (*star receives its argument).
  std::string Number(const char* lead, int max, bool* star, int* star_value) {
    *star = false;
    switch (Int(0, 2)) {
      case 0: return "";
      // A width starts at 1 because a leading 0 would read as the zero flag; a precision, led by
      // ".", may be 0.
      case 1: return lead + std::to_string(Int(lead[0] ? 0 : 1, max));
      default:
        *star = true;
        *star_value = Int(-max, max);
        return std::string(lead) + "*";
    }
  }
  double Real() {
    switch (Int(0, 3)) {
      case 0: {
        // Random bits reinterpreted as a double reach NaNs, infinities and subnormals.
        uint64_t bits = rng_();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
      }
      case 1: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
      case 2: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng_), Int(-80, 80));
      // Multiples of 1/8 are exact in binary, so short precisions meet true halfway cases such as
      // 0.125 at %.2f.
      default: return static_cast<double>(Int(-1000, 1000)) / 8.0;
    }
  }
  long long Integer() {
    switch (Int(0, 2)) {
      case 0: return static_cast<long long>(rng_());
      case 1: return Int(-1000, 1000);
      // The most negative value has no positive counterpart; zero meets a precision of 0.
      default: return Chance(50) ? std::numeric_limits<long long>::min() : 0;
    }
  }

 private:
  std::mt19937_64& rng_;
};

// Star arguments go first, width before precision, in the order printf consumes them.
template <class V>
void ExpectLikeCWithStars(const std::string& engine, const std::string& c, bool wstar, int w, bool pstar,
                          int p, V value) {
  if (wstar && pstar) return ExpectLikeC(engine, c, w, p, value);
  if (wstar) return ExpectLikeC(engine, c, w, value);
  if (pstar) return ExpectLikeC(engine, c, p, value);
  ExpectLikeC(engine, c, value);
}

TEST(PrintfConversionsTest, RandomSampleMatchesCLibrary) {
  std::mt19937_64 rng(0x5eed'2024);
  RandomSpecifier gen(rng);
  for (int i = 0; i < 20000; ++i) {
    bool wstar = false, pstar = false;
    int w = 0, p = 0;
    // Families 0 and 1 are 32- and 64-bit integers, 2 and 3 reals (a double share), 4 characters,
    // 5 strings.
    const int family = gen.Int(0, 5);
    const std::string flags = family >= 4 ? (gen.Chance(50) ? "-" : "") : gen.Flags("-+0 ");
    const std::string width = gen.Number("", 25, &wstar, &w);
    // Only family 2 can reach precision 40, past the digits a double holds.
    const std::string precision = gen.Number(".", family == 2 ? 40 : 25, &pstar, &p);
    const std::string head = "[%" + flags + width;
    if (family == 0) {  // 32-bit integers
      const char conv = "dioux"[gen.Int(0, 4)];
      const std::string size = gen.Chance(30) ? "h" : "";
      const std::string specifier = head + precision + size + conv + "]";
      ExpectLikeCWithStars(specifier, specifier, wstar, w, pstar, p, static_cast<int>(gen.Integer()));
    } else if (family == 1) {  // 64-bit integers
      // d and i appear twice among the seven letters, weighting signed conversions four in seven.
      const char conv = "diouxdi"[gen.Int(0, 6)];
      ExpectLikeCWithStars(head + precision + "I" + conv + "]", head + precision + "ll" + conv + "]", wstar,
                           w, pstar, p, gen.Integer());
    } else if (family == 2 || family == 3) {  // reals
      const char conv = "feEgG"[gen.Int(0, 4)];
      const std::string specifier = head + precision + (gen.Chance(50) ? "l" : "") + conv + "]";
      ExpectLikeCWithStars(specifier, specifier, wstar, w, pstar, p, gen.Real());
    } else if (family == 4) {  // characters
      // No precision is built for %c, and values run from 1 since the engine rejects a NUL
      // character.
      ExpectLikeCWithStars(head + "c]", head + "c]", wstar, w, false, 0, gen.Int(1, 255));
    } else {  // strings: the engine takes wide text, the C library narrow
      std::string text;
      for (int n = gen.Int(0, 12); n > 0; --n) text += static_cast<char>(gen.Int(' ', '~'));
      const std::wstring wide = NarrowToWide(text);
      const std::string specifier = head + precision + "s]";
      SCOPED_TRACE("text [" + text + "]");
      // Dispatched by hand because the two sides take the string in different types; only the text
      // is compared.
      if (wstar && pstar) {
        EXPECT_EQ(Format(NarrowToWide(specifier).c_str(), w, p, wide.c_str()).text,
                  CFormat(specifier, w, p, text.c_str()));
      } else if (wstar || pstar) {
        const int star = wstar ? w : p;
        EXPECT_EQ(Format(NarrowToWide(specifier).c_str(), star, wide.c_str()).text,
                  CFormat(specifier, star, text.c_str()));
      } else {
        EXPECT_EQ(Format(NarrowToWide(specifier).c_str(), wide.c_str()).text,
                  CFormat(specifier, text.c_str()));
      }
    }
    // Stops at the first failing sample instead of reporting up to 20000.
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
