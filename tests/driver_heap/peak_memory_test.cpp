// What one call of the driver holds at its peak, for replies up to MiBs long:
// a reply the driver refuses costs little beyond the reply itself.
#include <gtest/gtest.h>

#include <string>

#include "heap_peak_support.h"
#include "quobel_test_support.h"
#include "scripted_instrument_support.h"

namespace {

constexpr HRESULT kUnexpectedResponse = MakeHResult(0x80047059);
constexpr HRESULT kIdQueryFailed = MakeHResult(0x8004705E);

class PeakMemoryTest : public ::testing::Test {
 protected:
  // A new driver object whose instrument answers "*IDN?" with `identity`.
  void NewLoad(const std::wstring& identity) {
    q_ = NewQuobel<InstrumentQuobel>();
    q_->instrument.text_replies[L"*IDN?"] = identity;
  }
  HRESULT Initialize() {
    CBstr resource(L"TCPIP::1.2.3.4::5025::SOCKET"), options(L"");
    return load()->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get());
  }
  IQuobel* load() { return q_.Get(); }
  ComPtr<InstrumentQuobel> q_;
};

// The identity is read into room for its bound and one byte more, so no
// identity costs Initialize more than a few MiB beyond a normal one.
TEST_F(PeakMemoryTest, NoIdentityCostsInitializeMoreThanAFewMiB) {
  constexpr size_t kBound = CDriver::kMaxIdentityBytes;
  constexpr size_t kFewMiB = 4u << 20;
  // A normal identity first, then identities at the bound and past it.
  const size_t lengths[] = {24, kBound, kBound + 1, 4u << 20};
  size_t normal_growth = 0;
  for (const size_t length : lengths) {
    SCOPED_TRACE(length);
    const std::wstring fields = L"Vandrel,QuobelP,1,";
    NewLoad(fields + std::wstring(length - fields.size(), L'9'));
    const CHeapPeak peak;
    const HRESULT hr = Initialize();
    const size_t growth = peak.Growth();
    EXPECT_EQ(hr, length <= kBound ? S_OK : kIdQueryFailed);
    if (length == lengths[0]) normal_growth = growth;
    EXPECT_LE(growth, normal_growth + kFewMiB);
    TakeThreadError();
  }
}

// An error text quotes at most 256 characters of a reply that is no mode, so
// the failing query costs little beyond the reply it read.
TEST_F(PeakMemoryTest, AModeQueryRefusingALongReplyCostsLittleBeyondIt) {
  NewLoad(L"Vandrel,QuobelP,1,1.0");
  ASSERT_EQ(Initialize(), S_OK);
  const std::wstring replies[] = {std::wstring(L"MO\0DE G", 7), std::wstring(257, L'Y'),
                                  L"MODE " + std::wstring((1u << 20) - 5, L'X')};
  for (const std::wstring& reply : replies) {
    SCOPED_TRACE(reply.size());
    q_->instrument.text_replies[L"MODE?"] = reply;
    QuobelModeEnum mode = QuobelModeConstantCurrent;
    const CHeapPeak peak;
    EXPECT_EQ(load()->QueryMode(&mode), kUnexpectedResponse);
    // The reply as the session hands it over, and room for the texts.
    EXPECT_LE(peak.Growth(), reply.size() * sizeof(wchar_t) + (1u << 20));
    TakeThreadError();
  }
}

}  // namespace
