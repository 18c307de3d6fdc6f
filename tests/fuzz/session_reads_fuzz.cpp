// The session's reads over a fake VISA-COM component.
//
// Input: a flag byte (how the reply ends, the chunk size), a byte choosing the
// read, a byte choosing its count and switches, then the messages, split by
// "\xfe\xfe". Each message is served in chunks, as VISA-COM's Read gives them:
// VISA_S_MAX_COUNT before the last chunk, END (S_OK) or the termination
// character (VISA_S_TERMINATION_CHARACTER) on it; a sentinel message follows
// them all. Every destination is a heap array of exactly the count passed, so
// a read that writes past it stops under AddressSanitizer; a returned count
// must lie within the destination, and a reply that ended with END is all a
// read may take: the later messages stay untouched. Strings and arrays the
// read makes are freed here, so LeakSanitizer finds any the session leaks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "contracts/keep_timeout.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "fuzz_input.h"
#include "recording_error_reporter.h"
#include "tests/iosession/fake_visa_com_support.h"

namespace {

using iosession_test::CAttachedVisaComSession;
using iosession_test::CFakeVisaComObject;
using ScriptedRead = CFakeVisaComObject::ScriptedRead;

// A reply past this many bytes is an endless reply; kept low so one is cheap.
constexpr LONG kMaxReplyBytes = 4096;

// What one read is given: the destination count and the switches.
struct ReadArgs {
  LONG count;
  bool seek_header;
  bool flush_to_end;
  std::wstring separators;
};

ReadArgs MakeArgs(uint8_t byte) {
  static constexpr LONG kCounts[] = {0, 1, 2, 3, 5, 8, 17, 100};
  return ReadArgs{kCounts[byte % std::size(kCounts)], (byte & 0x08) != 0, (byte & 0x10) != 0,
                  (byte & 0x20) != 0 ? L",;" : L","};
}

// A count the session returned lies within the destination (or stays unset).
void CheckCount(LONG returned, LONG count) {
  constexpr LONG kUnset = -7;
  if (returned != kUnset && (returned < 0 || returned > count)) std::abort();
}

using ReadRow = std::function<void(CAttachedVisaComSession&, const ReadArgs&)>;

void DestroyArray(SAFEARRAY* array) {
  if (array != nullptr) (void)SafeArrayDestroy(array);
}

template <class T>
void ReadNumber(CAttachedVisaComSession& s, const ReadArgs& a) {
  auto value = std::make_unique<T[]>(1);
  (void)s.ReadNumber(value.get(), a.flush_to_end, kKeepTimeout);
}

template <class T>
void ReadList(CAttachedVisaComSession& s, const ReadArgs& a) {
  auto values = std::make_unique<T[]>(static_cast<size_t>(a.count));
  LONG returned = -7;
  (void)s.ReadList(values.get(), a.count, &returned, a.separators, kKeepTimeout);
  CheckCount(returned, a.count);
}

void ReadStringList(CAttachedVisaComSession& s, const ReadArgs& a) {
  auto values = std::make_unique<BSTR[]>(static_cast<size_t>(a.count));
  for (LONG i = 0; i < a.count; ++i) values[static_cast<size_t>(i)] = nullptr;
  LONG returned = -7;
  (void)s.ReadList(values.get(), a.count, &returned, a.separators, kKeepTimeout);
  CheckCount(returned, a.count);
  for (LONG i = 0; i < a.count; ++i) SysFreeString(values[static_cast<size_t>(i)]);
}

template <LONG ElementType>
void ReadListArray(CAttachedVisaComSession& s, const ReadArgs& a) {
  SAFEARRAY* array = nullptr;
  (void)s.ReadList(&array, ElementType, a.separators, kKeepTimeout);
  DestroyArray(array);
}

template <class T>
void ReadBlock(CAttachedVisaComSession& s, const ReadArgs& a) {
  auto values = std::make_unique<T[]>(static_cast<size_t>(a.count));
  LONG returned = -7;
  (void)s.ReadBlock(values.get(), a.count, &returned, a.seek_header, a.flush_to_end, kKeepTimeout);
  CheckCount(returned, a.count);
}

template <LONG ElementType>
void ReadBlockArray(CAttachedVisaComSession& s, const ReadArgs& a) {
  SAFEARRAY* array = nullptr;
  (void)s.ReadBlock(&array, ElementType, a.seek_header, a.flush_to_end, kKeepTimeout);
  DestroyArray(array);
}

// One row for every read family, form and element type.
const std::vector<ReadRow>& ReadRows() {
  static const std::vector<ReadRow> rows = {
      [](CAttachedVisaComSession& s, const ReadArgs&) {
        BSTR text = nullptr;
        (void)s.ReadString(&text, kKeepTimeout);
        SysFreeString(text);
      },
      [](CAttachedVisaComSession& s, const ReadArgs&) {
        std::wstring text;
        (void)s.ReadString(&text, kKeepTimeout);
      },
      ReadNumber<BYTE>,
      ReadNumber<SHORT>,
      ReadNumber<LONG>,
      ReadNumber<float>,
      ReadNumber<double>,
      ReadList<BYTE>,
      ReadList<SHORT>,
      ReadList<LONG>,
      ReadList<float>,
      ReadList<double>,
      ReadStringList,
      ReadListArray<0>,
      ReadListArray<1>,
      ReadListArray<2>,
      ReadListArray<4>,
      ReadListArray<5>,
      ReadListArray<6>,
      ReadBlock<BYTE>,
      ReadBlock<SHORT>,
      ReadBlock<LONG>,
      ReadBlock<float>,
      ReadBlock<double>,
      ReadBlockArray<0>,
      ReadBlockArray<1>,
      ReadBlockArray<2>,
      ReadBlockArray<4>,
      ReadBlockArray<5>,
      [](CAttachedVisaComSession& s, const ReadArgs& a) {
        SAFEARRAY* array = nullptr;
        (void)s.ReadBytes(&array, a.count, a.flush_to_end, kKeepTimeout);
        if (array != nullptr && array->rgsabound[0].cElements > static_cast<ULONG>(a.count)) std::abort();
        DestroyArray(array);
      },
      [](CAttachedVisaComSession& s, const ReadArgs& a) {
        auto bytes = std::make_unique<BYTE[]>(static_cast<size_t>(a.count));
        LONG returned = -7;
        (void)s.ReadBytes(bytes.get(), a.count, &returned, a.flush_to_end, kKeepTimeout);
        CheckCount(returned, a.count);
      },
      [](CAttachedVisaComSession& s, const ReadArgs&) {
        auto byte = std::make_unique<BYTE[]>(1);
        (void)s.ReadBytes(byte.get(), kKeepTimeout);
      },
  };
  return rows;
}

// The reads that serve one message in chunks of `chunk` bytes.
std::vector<ScriptedRead> Chunks(const std::string& message, size_t chunk, HRESULT last) {
  std::vector<ScriptedRead> reads;
  size_t at = 0;
  do {
    const size_t length = std::min(chunk, message.size() - at);
    at += length;
    reads.push_back({at < message.size() ? VISA_S_MAX_COUNT : last, message.substr(at - length, length)});
  } while (at < message.size());
  return reads;
}

bool SameRead(const ScriptedRead& a, const ScriptedRead& b) { return a.status == b.status && a.bytes == b.bytes; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  const ReadRow& row = ReadRows()[data[1] % ReadRows().size()];
  const ReadArgs args = MakeArgs(data[2]);
  const std::vector<std::string> messages = SplitAtMarks(data + 3, size - 3);

  static constexpr size_t kChunks[] = {1, 2, 3, 7, 64, 1u << 20};
  const size_t chunk = kChunks[(flags >> 1) % std::size(kChunks)];
  const bool term_char_end = (flags & 1) != 0;
  CFakeVisaComObject object;
  std::string reply = messages.front();
  if (term_char_end) reply.push_back('\n');
  object.reads = Chunks(reply, chunk, term_char_end ? VISA_S_TERMINATION_CHARACTER : S_OK);
  // What follows the reply: the other messages and the sentinel.
  std::vector<ScriptedRead> after;
  for (size_t i = 1; i < messages.size(); ++i) {
    for (ScriptedRead& read : Chunks(messages[i], chunk, S_OK)) after.push_back(std::move(read));
  }
  after.push_back({S_OK, "SENTINEL\n"});
  object.reads.insert(object.reads.end(), after.begin(), after.end());

  CRecordingErrorReporter reporter;
  {
    CAttachedVisaComSession session;
    if (FAILED(session.Open(&object, reporter))) std::abort();
    session.SetMaxReplyBytes(kMaxReplyBytes);
    row(session, args);
  }
  // A reply that ended with END is all a read may take.
  if (!term_char_end) {
    const std::vector<ScriptedRead>& left = object.reads;
    if (left.size() < after.size()) std::abort();
    for (size_t i = 0; i < after.size(); ++i) {
      if (!SameRead(left[left.size() - after.size() + i], after[i])) std::abort();
    }
  }
  return 0;
}
