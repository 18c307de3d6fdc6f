// The frame of the C exports: what an exception inside one becomes.
#include "ivic/boundary.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "ivicshared/ivi_session.h"
#include "platform/hresult_error.h"

namespace {

// Reads the error stored for vi into a 256-byte buffer; the status stays 0 and the text empty if
// nothing is written.
std::pair<ViStatus, std::string> TakeError(ViSession vi) {
  ViStatus status = 0;
  char text[256] = {};
  IviSession_GetError(vi, sizeof text, &status, text);
  return {status, text};
}

// A bad_alloc becomes out-of-memory, any other exception becomes cannot-recover, and an
// HResultError becomes the status mapped from its HRESULT, with the matching text stored on the
// session.
TEST(BoundaryTest, ExceptionsBecomeStatusesWithTheirTexts) {
  uint32_t vi = 0;
  ASSERT_EQ(IviSession_New(&vi), 0);
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw std::bad_alloc(); }), VQQUOBEL_ERROR_OUT_OF_MEMORY);
  EXPECT_EQ(TakeError(vi),
            std::make_pair(VQQUOBEL_ERROR_OUT_OF_MEMORY, std::string("Could not allocate necessary memory.")));
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw std::runtime_error("x"); }), VQQUOBEL_ERROR_CANNOT_RECOVER);
  EXPECT_EQ(TakeError(vi), std::make_pair(VQQUOBEL_ERROR_CANNOT_RECOVER, std::string("Failure cannot recover.")));
  // A thrown value that is not an exception class is also caught and gives cannot-recover.
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw 7; }), VQQUOBEL_ERROR_CANNOT_RECOVER);
  // An HResultError is its HRESULT, here the driver's "File not found.".
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw HResultError(MakeHResult(0x8004705Bu)); }),
            VQQUOBEL_ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(TakeError(vi), std::make_pair(VQQUOBEL_ERROR_FILE_NOT_FOUND, std::string("File not found.")));
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw HResultError(E_OUTOFMEMORY); }), VQQUOBEL_ERROR_OUT_OF_MEMORY);
  // E_OUTOFMEMORY maps to out-of-memory, but E_ACCESSDENIED has no status of its own and falls to
  // cannot-recover.
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw HResultError(E_ACCESSDENIED); }), VQQUOBEL_ERROR_CANNOT_RECOVER);
  // A normal return passes through unchanged.
  EXPECT_EQ(IviCBoundary(vi, [] { return ViStatus{5}; }), 5);
  IviSession_Dispose(vi);
  // Without a session the failure is still a status.
  EXPECT_EQ(IviCBoundary(vi, []() -> ViStatus { throw std::bad_alloc(); }), VQQUOBEL_ERROR_OUT_OF_MEMORY);
}

}  // namespace
