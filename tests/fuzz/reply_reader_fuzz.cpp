// Instrument replies through the instrument buffer and the scanf engine.
//
// Input: a flag byte (termination character on or off, how the reply ends,
// the raw read size), a byte choosing the read format, then the reply; the
// two bytes "\xfe\xfe" split it into messages. Every destination is a heap
// array of exactly the size the format names, so a read that writes past it
// stops under AddressSanitizer. A read must leave the messages after the first
// untouched when the first ended with END.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formattedio/buffer/instr_buffer.h"
#include "formattedio/scanf/scanf_engine.h"
#include "platform/bstr.h"
#include "platform/variant.h"
#include "fuzz_input.h"
#include "recording_error_reporter.h"
#include "fake_enum_formatter_support.h"
#include "scripted_low_level_io_support.h"

namespace {

using formattedio_test::CScriptedLowLevelIo;

// Bundles the buffer and the enum formatter, so each row passes the scanf engine only a format and
// its destinations; the arguments are forwarded by value, which for these rows means pointers.
struct Reader {
  IIoBuffer* buffer;
  IEnumFormatter* enums;
  template <class... A>
  HRESULT operator()(const wchar_t* format, A... args) const {
    return CFormattedIo::Scanf(buffer, enums, format, args...);
  }
};

// A heap array of exactly n elements with no slack, so a write one element past the end lands
// outside the allocation. make_unique of an array type value-initialises, so the elements start as
// zero.
template <class T>
std::unique_ptr<T[]> Exactly(size_t n) {
  return std::make_unique<T[]>(n);
}

// A read with a SAFEARRAY destination: the engine makes the array.
HRESULT ReadArray(const Reader& read, const wchar_t* format) {
  // Starts null so SafeArrayDestroy runs only when the engine made an array; it also runs when the
  // read failed after making one.
  SAFEARRAY* array = nullptr;
  HRESULT hr = read(format, &array);
  if (array != nullptr) (void)SafeArrayDestroy(array);
  return hr;
}

// One read with a count argument ("#"): the count is the exact size.
template <class T>
HRESULT ReadCounted(const Reader& read, const wchar_t* format, LONG n) {
  // The array's size and the count passed in are the same n.
  auto data = Exactly<T>(static_cast<size_t>(n));
  LONG count = n;
  HRESULT hr = read(format, &count, data.get());
  // The count comes back as the number of elements stored; on success it must lie in 0..n, or the
  // engine claimed more than the array holds.
  if (SUCCEEDED(hr) && (count < 0 || count > n)) std::abort();  // more elements reported than the array holds
  return hr;
}

// n is the element count the format implies: one for a single conversion, the list length for ",4"
// forms, and width times list length for string lists.
template <class T>
HRESULT ReadInto(const Reader& read, const wchar_t* format, size_t n) {
  auto data = Exactly<T>(n);
  return read(format, data.get());
}

using ReadRow = std::function<HRESULT(const Reader&)>;

// One row for every read conversion and destination shape.
const std::vector<ReadRow>& ReadRows() {
  // Built once per process; the byte after the flags, taken modulo the row count, picks one row,
  // so every byte value selects some row. Buffer sizes follow the format, e.g. "%5,3s" gets 3 * 6
  // chars (three strings of width 5, each with a NUL) and "%7(s)3s" gets 3 * 8.
  static const std::vector<ReadRow> rows = {
      [](const Reader& r) { return ReadInto<LONG>(r, L"%d", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%i", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%x", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%o", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%u", 1); },
      [](const Reader& r) { return ReadInto<BYTE>(r, L"%bd", 1); },
      [](const Reader& r) { return ReadInto<SHORT>(r, L"%hd", 1); },
      [](const Reader& r) { return ReadInto<LONGLONG>(r, L"%Id", 1); },
      [](const Reader& r) { return ReadInto<float>(r, L"%f", 1); },
      [](const Reader& r) { return ReadInto<double>(r, L"%lf", 1); },
      [](const Reader& r) { return ReadInto<double>(r, L"%Lg", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%@Hd", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%@Qd", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%@Bd", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%@2d", 1); },
      [](const Reader& r) { return ReadInto<char>(r, L"%c", 1); },
      [](const Reader& r) { return ReadInto<char>(r, L"%5c", 5); },
      [](const Reader& r) { return ReadInto<char>(r, L"%8s", 8); },
      [](const Reader& r) { return ReadInto<char>(r, L"%8t", 8); },
      [](const Reader& r) { return ReadInto<char>(r, L"%8T", 8); },
      // A scanset's width counts the characters stored, the NUL comes on top.
      [](const Reader& r) { return ReadInto<char>(r, L"%6[a-z0-9]", 7); },
      [](const Reader& r) { return ReadInto<char>(r, L"%6[^,;]", 7); },
      [](const Reader& r) { return ReadCounted<char>(r, L"%#s", 7); },
      [](const Reader& r) { return ReadCounted<char>(r, L"%#t", 3); },
      [](const Reader& r) { return ReadCounted<char>(r, L"%#[^\n]", 4); },
      [](const Reader& r) {
        // Starts null, so freeing it is a no-op when the read stored nothing.
        BSTR text = nullptr;
        HRESULT hr = r(L"%$Bs", &text);
        SysFreeString(text);
        return hr;
      },
      [](const Reader& r) {
        // A std::wstring grows as needed, so this row has no fixed-size destination.
        std::wstring text;
        return r(L"%$Ct", &text);
      },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%{QuobelModeEnum}s", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%{QuobelModeEnum}Qs", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%{QuobelModeEnum}[^;]", 1); },
      [](const Reader& r) { return ReadInto<VARIANT_BOOL>(r, L"%{VARIANT_BOOL}s", 1); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%{QuobelModeEnum},3s", 3); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%,4d", 4); },
      [](const Reader& r) { return ReadInto<BYTE>(r, L"%,4bd", 4); },
      [](const Reader& r) { return ReadInto<double>(r, L"%(;)3lf", 3); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%@H,2d", 2); },
      [](const Reader& r) { return ReadCounted<LONG>(r, L"%,#d", 5); },
      [](const Reader& r) { return ReadCounted<double>(r, L"%,#lf", 2); },
      [](const Reader& r) { return ReadInto<char>(r, L"%5,3s", 3 * 6); },
      [](const Reader& r) { return ReadInto<char>(r, L"%7(s)3s", 3 * 8); },
      [](const Reader& r) {
        // Two elements, matching the list length 2 in the format.
        std::wstring words[2];
        return r(L"%(;)2$Cs", words);
      },
      [](const Reader& r) {
        // Both start null, so freeing an element the read never filled does nothing.
        BSTR words[2] = {nullptr, nullptr};
        HRESULT hr = r(L"%,2$BQs", words);
        for (BSTR w : words) SysFreeString(w);
        return hr;
      },
      [](const Reader& r) { return ReadArray(r, L"%,$Sd"); },
      [](const Reader& r) { return ReadArray(r, L"%(;)$Sf"); },
      [](const Reader& r) { return ReadArray(r, L"%,$S$BQs"); },
      [](const Reader& r) { return ReadArray(r, L"%{VARIANT_BOOL}(;)$Ss"); },
      [](const Reader& r) { return ReadInto<BYTE>(r, L"%6b", 6); },
      [](const Reader& r) { return ReadInto<SHORT>(r, L"%3hb", 3); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%2lb", 2); },
      [](const Reader& r) { return ReadInto<LONGLONG>(r, L"%2Ib", 2); },
      [](const Reader& r) { return ReadCounted<float>(r, L"%#zb", 3); },
      [](const Reader& r) { return ReadCounted<double>(r, L"%#Zb", 2); },
      [](const Reader& r) { return ReadCounted<BYTE>(r, L"%#b", 9); },
      [](const Reader& r) { return ReadArray(r, L"%$Sb"); },
      [](const Reader& r) { return ReadArray(r, L"%$Shb"); },
      [](const Reader& r) { return ReadArray(r, L"%2$Slb"); },
      [](const Reader& r) { return ReadInto<BYTE>(r, L"%5y", 5); },
      [](const Reader& r) { return ReadInto<SHORT>(r, L"%2!olhy", 2); },
      [](const Reader& r) { return ReadInto<LONG>(r, L"%2!oly", 2); },
      [](const Reader& r) { return ReadCounted<LONGLONG>(r, L"%#Iy", 2); },
      [](const Reader& r) { return ReadArray(r, L"%$Sy"); },
      [](const Reader& r) { return r(L"%*d;%*,d;%*b;%*s"); },
      [](const Reader& r) {
        // Literal text before the conversions, so matching fixed characters is exercised alongside
        // a number and a short unit string.
        LONG level = 0;
        auto unit = Exactly<char>(4);
        return r(L"VOLT %ld %4s", &level, unit.get());
      },
  };
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The flag byte and the format byte are required; shorter inputs are ignored.
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  const ReadRow& row = ReadRows()[data[1] % ReadRows().size()];
  // SplitAtMarks always returns at least one part, so messages.front() exists even when nothing
  // follows the two header bytes.
  const std::vector<std::string> messages = SplitAtMarks(data + 2, size - 2);

  // Chunk sizes for delivering the first message, chosen by flag bits 2-7 modulo 6: flags 0x14
  // gives 5, which selects 1 << 20, larger than any input here, so the whole message arrives at
  // once.
  static constexpr size_t kChunks[] = {1, 2, 3, 7, 64, 1u << 20};
  // Flag bit 1: the first message ends with a termination character instead of END.
  const bool term_char_end = (flags & 2) != 0;
  CScriptedLowLevelIo io;
  io.term_char_enabled = (flags & 1) != 0;
  std::string first = messages.front();
  // In that case a newline is appended and the message is given status S_TERM_CHAR; otherwise
  // S_OK.
  if (term_char_end) first.push_back('\n');
  io.AddMessage(first, kChunks[(flags >> 2) % std::size(kChunks)], term_char_end ? S_TERM_CHAR : S_OK);
  // Later messages are queued with the default chunking and status.
  for (size_t i = 1; i < messages.size(); ++i) io.AddMessage(messages[i]);

  CRecordingErrorReporter reporter;
  formattedio_test::CFakeEnumFormatter enums;
  {
    // The inner block ends the buffer's life before the pending check, so whatever the buffer does
    // on destruction has already happened.
    CInstrBuffer buffer(&io, &reporter, "\r\n", "\n");
    (void)row(Reader{&buffer, &enums});
  }
  // A reply that ended with END is all a read may take.
  if (!term_char_end) {
    // Only checked when the first message ended with END, because a termination-character ending
    // lets the read go on into later messages.
    const auto& pending = io.Pending();
    // Aborts if fewer entries remain than there are messages after the first, or if the fake io
    // saw any read beyond its script.
    if (pending.size() < messages.size() - 1 || io.reads_past_script != 0) std::abort();
    for (size_t i = 1; i < messages.size(); ++i) {
      // The index maps each later message to the tail of the pending list: with 3 messages and 4
      // pending entries, messages[1] is compared with pending[2] and messages[2] with pending[3].
      if (pending[pending.size() - messages.size() + i].bytes != messages[i]) std::abort();
    }
  }
  return 0;
}
