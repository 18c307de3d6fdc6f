// What an exception thrown inside a format engine (here by the enumeration
// formatter it calls) becomes: the engine's result, never an escape.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "formattedio/formatted_io.h"
#include "platform/hresult_error.h"
#include "scan_fixture_support.h"
#include "write_fakes_support.h"

namespace {

// Throws what its case names from every call.
class CThrowingEnumFormatter final : public IEnumFormatter {
 public:
  // Holds a plain function pointer, so the throwing lambdas in kThrownCases must be captureless to
  // convert to it.
  explicit CThrowingEnumFormatter(void (*thrower)()) : thrower_(thrower) {}
  HRESULT FormatEnum(std::wstring_view, LONG, std::wstring*) override { return Throw(); }
  HRESULT ParseEnum(std::wstring_view, std::wstring_view, LONG*) override { return Throw(); }
  LONG GetMaxEnumLength(std::wstring_view) override { return Throw(); }

 private:
  // Each thrower in kThrownCases throws, so the S_OK return is never reached in these tests; it
  // only gives the three overrides a value to return.
  HRESULT Throw() {
    thrower_();
    return S_OK;
  }
  void (*thrower_)();
};

struct ThrownCase {
  int line;
  void (*thrower)();
  HRESULT result;
};

constexpr HRESULT kThrownResult = MakeHResult(0x80070057u);

// Each row pairs a thrown type with the HRESULT the engine must return. std::bad_alloc becomes
// E_OUTOFMEMORY, and an HResultError carries its own code through. Any other exception, even a
// non-class value such as the int 7, becomes E_UNEXPECTED.
const ThrownCase kThrownCases[] = {
    {__LINE__, [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
    {__LINE__, [] { throw HResultError(kThrownResult); }, kThrownResult},
    {__LINE__, [] { throw std::runtime_error("x"); }, E_UNEXPECTED},
    {__LINE__, [] { throw 7; }, E_UNEXPECTED},
};

TEST(EngineBoundaryTest, PrintfReturnsWhatTheFormatterThrew) {
  for (const ThrownCase& c : kThrownCases) {
    write_fakes::RecordingBuffer buffer;
    CThrowingEnumFormatter enums(c.thrower);
    EXPECT_EQ(CFormattedIo::Printf(&buffer, &enums, L"MODE %{QuobelModeEnum}s", 1), c.result) << c.line;
  }
}

class ScanfBoundaryTest : public formattedio_test::ScanfFixture {};

TEST_F(ScanfBoundaryTest, ScanfReturnsWhatTheFormatterThrew) {
  for (const ThrownCase& c : kThrownCases) {
    Reply("C\r\n");
    CThrowingEnumFormatter enums(c.thrower);
    LONG mode = -1;
    EXPECT_EQ(CFormattedIo::Scanf(&buffer_, &enums, L"%{QuobelModeEnum}s", &mode), c.result) << c.line;
    // Restores the fixture so the next case starts from a fresh reply and buffer.
    Reset();
  }
}

}  // namespace
