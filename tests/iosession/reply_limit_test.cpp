// The bound on one reply: every read that goes on while the instrument keeps
// sending (discards, blanks before a number or between list elements) stops
// with message 42 once the reply has brought the session's limit of bytes,
// and the SAFEARRAY lists count that limit in reply bytes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

#include "tests/iosession/scripted_session_support.h"

namespace iosession_test {
namespace {

constexpr LONG kLimit = 1000;
// Each raw read of the scripted reply delivers at most this many bytes.
constexpr size_t kRawRead = 100;
const HRESULT kIoError = CRecordingErrorReporter::ResultOf(42);

HRESULT VScanfOf(CIoSession& session, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const HRESULT hr = session.VScanf(format, &args, kKeepTimeout);
  va_end(args);
  return hr;
}

class ReplyLimit : public SessionFixture {
 protected:
  void Restart() {
    session_.io = CScriptedLowLevelIo();
    ASSERT_EQ(session_.Initialize(L"TEST", &poller_, &reporter_, &enums_), S_OK);
    reporter_.Clear();
  }
  // A reply that begins with `start` and then goes on far past the limit
  // without ever ending its message.
  size_t EndlessReply(const std::string& start, char filler) {
    const std::string reply = start + std::string(64 * kLimit, filler);
    session_.io.AddMessage(reply, kRawRead, S_MORE_DATA);
    return reply.size();
  }
};

TEST_F(ReplyLimit, EveryDiscardAndBlankSkipStopsAtTheLimit) {
  struct Case {
    const char* path;
    const char* start;
    char filler;
    std::function<HRESULT(CIoSession&)> call;
  };
  // After 'x' the endless part is met by a discard; blanks are met first by
  // the skip before a number or a separator.
  const auto number = [](CIoSession& s) {
    double v = 0;
    return s.ReadNumber(&v, true, kKeepTimeout);
  };
  const auto typed_list = [](CIoSession& s) {
    LONG v[2] = {};
    LONG n = 0;
    return s.ReadList(v, 2, &n, L",", kKeepTimeout);
  };
  const auto safearray_list = [](CIoSession& s) {
    SAFEARRAY* a = nullptr;
    const HRESULT hr = s.ReadList(&a, 5, L",", kKeepTimeout);
    EXPECT_EQ(a, nullptr);
    return hr;
  };
  const auto block = [](CIoSession& s) {
    BYTE v[2] = {};
    LONG n = 0;
    return s.ReadBlock(v, 2, &n, false, true, kKeepTimeout);
  };
  // A failed read hands out no array.
  const auto safearray_block = [](CIoSession& s) {
    SAFEARRAY* a = nullptr;
    const HRESULT hr = s.ReadBlock(&a, 0, false, true, kKeepTimeout);  // bytes
    EXPECT_EQ(a, nullptr);
    return hr;
  };
  const auto scanned_number = [](CIoSession& s) {
    LONG v = 0;
    return s.Scanf(L"%ld", &v);
  };
  const std::vector<Case> cases = {
      {"FlushRead", "A", 'x',
       [](CIoSession& s) {
         BYTE b = 0;
         EXPECT_EQ(s.ReadBytesNoPoll(&b, kKeepTimeout), S_MORE_DATA);
         return s.FlushRead(kKeepTimeout);
       }},
      {"typed list, closing discard", "1,2,3,", 'x', typed_list},
      {"SAFEARRAY list, closing discard", "1,2;", 'x', safearray_list},
      {"QueryList, closing discard", "1,2,3,", 'x',
       [](CIoSession& s) {
         double v[2] = {};
         LONG n = 0;
         return s.QueryList(std::wstring(L"L?"), v, 2, &n, L",", kKeepTimeout);
       }},
      {"ReadNumber with flushToEnd", "1;", 'x', number},
      {"ReadBlock with flushToEnd", "#12AB", 'x', block},
      {"ReadBlock, discard of unread block data", "#9999999999", 'x', block},
      {"SAFEARRAY ReadBlock with flushToEnd", "#12AB", 'x', safearray_block},
      {"ReadBytes with flushToEnd", "AB", 'x',
       [](CIoSession& s) {
         BYTE v[2] = {};
         LONG n = 0;
         return s.ReadBytes(v, 2, &n, true, kKeepTimeout);
       }},
      {"Scanf, closing discard", "1;", 'x', scanned_number},
      {"VScanf, closing discard", "1;", 'x',
       [](CIoSession& s) {
         LONG v = 0;
         return VScanfOf(s, L"%ld", &v);
       }},
      {"Queryf, opening discard", "A", 'x',
       [](CIoSession& s) {
         char c = 0;
         EXPECT_EQ(s.ScanfNoPoll(L"%c", &c), S_MORE_DATA);
         LONG v = 0;
         return s.Queryf(L"X?", L"%ld", &v);
       }},
      {"blanks before a number", "", ' ', number},
      {"blanks before a separator", "1", ' ', typed_list},
      {"blanks after a separator", "1,", ' ', typed_list},
      {"blanks between SAFEARRAY list elements", "1,", ' ', safearray_list},
      {"blanks before a scanned number", "", ' ', scanned_number},
      {"blanks between scanned list elements", "1", ' ',
       [](CIoSession& s) {
         LONG v[2] = {};
         return s.Scanf(L"%,2ld", v);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Restart();
    session_.SetMaxReplyBytes(kLimit);
    const size_t sent = EndlessReply(c.start, c.filler);
    EXPECT_EQ(c.call(session_), kIoError);
    EXPECT_EQ(reporter_.LastDetail(), L"The reply did not end within 1000 bytes.");
    EXPECT_LE(sent - session_.io.PendingBytes(), kLimit + kRawRead);
  }
}

// The limit is in bytes of the reply, whatever the elements' size: a list
// under it comes whole into every element type, one well over it (more than
// the limit and a raw read) is refused.
TEST_F(ReplyLimit, SafeArrayListsCountTheLimitInReplyBytes) {
  constexpr LONG kBytes = 4096;
  const auto list = [](int elements) {
    std::string text = "1";
    for (int i = 1; i < elements; ++i) text += ",1";
    return text + "\n";
  };
  const std::string under = list(1500);  // 3000 bytes
  const std::string over = list(3000);   // 6000 bytes
  for (const LONG code : {0, 1, 2, 4, 5, 6}) {
    SCOPED_TRACE(code);
    Restart();
    session_.SetMaxReplyBytes(kBytes);
    session_.io.AddMessage(under, 1000);
    session_.io.AddMessage(over, 1000);
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(session_.ReadListNoPoll(&array, code, L",", kKeepTimeout), S_OK);
    LONG upper = -1;
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(upper, 1499);
    EXPECT_EQ(session_.ReadListNoPoll(&array, code, L",", kKeepTimeout), kIoError);
    EXPECT_EQ(array, nullptr);
    SafeArrayDestroy(array);
  }
}

}  // namespace
}  // namespace iosession_test
