// The exception boundary every HRESULT-returning entry runs.
#include "platform/catch_as_hresult.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A failure code of this test's own, which only OwnFrame returns, and only for OwnFailure.
constexpr HRESULT kOwnResult = MakeHResult(0x80040300u);

struct OwnFailure {};

// A frame with an exception type of its own, handing every other one on.
template <class Body>
HRESULT OwnFrame(Body&& body) noexcept {
  // OwnFailure is caught first. Anything else reaches CurrentExceptionAsHResult, which must map it
  // just as CatchAsHResult does.
  try {
    return body();
  } catch (const OwnFailure&) {
    return kOwnResult;
  } catch (...) {
    return CurrentExceptionAsHResult();
  }
}

TEST(CatchAsHResult, EveryExceptionBecomesOneHResult) {
  struct Case {
    int line;
    HRESULT (*body)();
    HRESULT result;
    HRESULT in_own_frame;
  };
  // A returned value passes through unchanged, bad_alloc becomes E_OUTOFMEMORY, and HResultError
  // keeps its code. Any other exception becomes E_UNEXPECTED, except that OwnFrame maps OwnFailure
  // to kOwnResult.
  const Case cases[] = {
      {__LINE__, [] { return S_FALSE; }, S_FALSE, S_FALSE},
      {__LINE__, []() -> HRESULT { throw std::bad_alloc(); }, E_OUTOFMEMORY, E_OUTOFMEMORY},
      {__LINE__, []() -> HRESULT { throw HResultError(E_ACCESSDENIED); }, E_ACCESSDENIED, E_ACCESSDENIED},
      {__LINE__, []() -> HRESULT { throw std::runtime_error("x"); }, E_UNEXPECTED, E_UNEXPECTED},
      {__LINE__, []() -> HRESULT { throw OwnFailure(); }, E_UNEXPECTED, kOwnResult},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CatchAsHResult(c.body), c.result) << c.line;
    EXPECT_EQ(OwnFrame(c.body), c.in_own_frame) << c.line;
  }
}

}  // namespace
