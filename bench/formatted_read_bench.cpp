// The read side's hot paths against their baselines: a long list of reals
// read by Scanf through the instrument buffer beside std::from_chars and
// sscanf over the same text, and a 16 MiB block of doubles beside a memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formattedio/buffer/instr_buffer.h"
#include "formattedio/scanf/scanf_engine.h"

namespace {

// An instrument whose one reply lies in memory; every raw read copies the
// next bytes of it, as a transport would.
class CMemoryLowLevelIo final : public ILowLevelIo {
 public:
  // The reply is consumed from `at_` onward, so every read continues where the last one stopped.
  explicit CMemoryLowLevelIo(std::string reply) : reply_(std::move(reply)) {}
  // Each benchmark round calls this first so that the same reply is replayed from its first byte.
  void Rewind() { at_ = 0; }

  // The comma operator stores the flag and then yields S_OK; the flag is only recorded and
  // reported back by the getter.
  HRESULT SetTerminationCharacterEnabled(bool enabled) override { return term_char_ = enabled, S_OK; }
  HRESULT GetTerminationCharacterEnabled(bool* enabled) override { return *enabled = term_char_, S_OK; }
  HRESULT SetSendEndEnabled(bool) override { return S_OK; }
  HRESULT GetSendEndEnabled(bool* enabled) override { return *enabled = true, S_OK; }
  HRESULT LowLevelRead(SAFEARRAY**, LONG, LONG) override { return E_NOTIMPL; }
  // The polled read forwards to the no-poll read, and the timeout is ignored.
  HRESULT LowLevelRead(BYTE* buffer, LONG count, LONG* ret_count, LONG timeout) override {
    return LowLevelReadNoPoll(buffer, count, ret_count, timeout);
  }
  HRESULT LowLevelReadNoPoll(SAFEARRAY**, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelReadNoPoll(BYTE* buffer, LONG count, LONG* ret_count, LONG) override {
    // The read takes the smaller of the bytes left and the bytes asked for. For example, with a
    // 10-byte reply, `at_` at 8 and `count` 4, n is 2, `at_` becomes 10 and the call returns S_OK.
    // While bytes remain, it returns S_MORE_DATA.
    const size_t n = std::min(reply_.size() - at_, static_cast<size_t>(count));
    std::memcpy(buffer, reply_.data() + at_, n);
    at_ += n;
    *ret_count = static_cast<LONG>(n);
    return at_ < reply_.size() ? S_MORE_DATA : S_OK;
  }
  HRESULT LowLevelReadString(BSTR*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelReadString(std::wstring*, LONG, LONG) override { return E_NOTIMPL; }
  // No text is produced. The call only skips `count` bytes, clamped at the end of the reply, with
  // the same S_MORE_DATA/S_OK rule as the byte read.
  HRESULT LowLevelReadStringNoPoll(BSTR* text, LONG count, LONG) override {
    *text = nullptr;
    at_ = std::min(reply_.size(), at_ + static_cast<size_t>(count));
    return at_ < reply_.size() ? S_MORE_DATA : S_OK;
  }
  HRESULT LowLevelReadStringNoPoll(std::wstring*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWrite(SAFEARRAY*, LONG, LONG*, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWrite(const BYTE*, LONG, LONG*, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWriteNoPoll(SAFEARRAY*, LONG, LONG*, LONG) override { return E_NOTIMPL; }
  // Writes are discarded and reported as fully sent.
  HRESULT LowLevelWriteNoPoll(const BYTE*, LONG count, LONG* ret_count, LONG) override {
    return *ret_count = count, S_OK;
  }
  HRESULT LowLevelWriteString(BSTR, LONG*, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWriteString(const std::wstring&, LONG*, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWriteStringNoPoll(BSTR, LONG*, LONG) override { return E_NOTIMPL; }
  HRESULT LowLevelWriteStringNoPoll(const std::wstring&, LONG*, LONG) override { return E_NOTIMPL; }

 private:
  std::string reply_;
  size_t at_ = 0;
  bool term_char_ = true;
};

constexpr int kListLength = 100000;

// Reals as an instrument prints them, separated by `separator`.
std::string RealList(char separator) {
  std::string text;
  // 32 bytes is room for any `%.12E` double: sign, digit, point, 12 digits, 'E', exponent sign and
  // up to three exponent digits come to 20.
  char number[32];
  for (int i = 0; i < kListLength; ++i) {
    // For i = 1 the value is (1 - 3) * 1e-3 * 1 + 0.1 * 1 = 0.098, printed as 9.800000000000E-02.
    const double value = (i % 7 - 3) * 1.0e-3 * i + 0.1 * (i % 13);
    const int n = std::snprintf(number, sizeof number, "%.12E", value);
    // The separator goes only between elements, so the text has no leading or trailing separator.
    if (i > 0) text.push_back(separator);
    text.append(number, static_cast<size_t>(n));
  }
  return text;
}

void BM_Scanf_RealList_100k(benchmark::State& state) {
  const std::string text = RealList(',');
  // The reply ends in "\r\n", matching the terminator the buffer below is built with.
  CMemoryLowLevelIo io(text + "\r\n");
  CInstrBuffer buffer(&io, nullptr, "\r\n", "\n");
  std::vector<double> values(kListLength);
  for (auto _ : state) {
    io.Rewind();
    LONG count = kListLength;
    // `count` goes in as the list length and is checked afterwards, so a short read of fewer than
    // kListLength reals counts as a failure.
    if (CFormattedIo::Scanf(&buffer, nullptr, L"%,#lf", &count, values.data()) != S_OK || count != kListLength) {
      state.SkipWithError("Scanf failed");
      break;
    }
    benchmark::DoNotOptimize(values.data());
  }
  // Bytes processed counts the list text only, without the trailing CR LF.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Scanf_RealList_100k)->Unit(benchmark::kMillisecond);

void BM_FromChars_RealList_100k(benchmark::State& state) {
  const std::string text = RealList(',');
  std::vector<double> values(kListLength);
  for (auto _ : state) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (double& value : values) {
      // Adding 1 skips the comma. After the last value the pointer moves one past `end`, but the
      // loop stops there and never reads it.
      at = std::from_chars(at, end, value).ptr + 1;  // past the comma
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_FromChars_RealList_100k)->Unit(benchmark::kMillisecond);

// Each element ends in a NUL, so sscanf never scans the rest of the text for
// its end: its best case.
void BM_Sscanf_RealList_100k(benchmark::State& state) {
  // The std::string holds the embedded NULs, so each element reads as its own C string.
  const std::string text = RealList('\0');
  std::vector<double> values(kListLength);
  for (auto _ : state) {
    const char* at = text.data();
    for (double& value : values) {
      int used = 0;
      // `%n` stores how many characters the conversion consumed. Adding 1 steps over that
      // element's NUL to the start of the next.
      std::sscanf(at, "%lf%n", &value, &used);
      at += used + 1;
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Sscanf_RealList_100k)->Unit(benchmark::kMillisecond);

// 16 << 20 is 16,777,216 bytes.
constexpr size_t kBlockBytes = size_t{16} << 20;

void BM_Scanf_Block_16MiB(benchmark::State& state) {
  // The header is "#8" followed by 16777216, which has exactly the 8 digits the header's length
  // digit announces.
  std::string reply = "#8" + std::to_string(kBlockBytes);
  // The bytes are a repeating pattern reinterpreted as doubles. Only the count of values read is
  // checked, never their contents.
  for (size_t i = 0; i < kBlockBytes; ++i) reply.push_back(static_cast<char>(i * 31u));
  reply += "\n";
  CMemoryLowLevelIo io(reply);
  CInstrBuffer buffer(&io, nullptr, "\r\n", "\n");
  // 16,777,216 / 8 gives 2,097,152 doubles.
  std::vector<double> values(kBlockBytes / sizeof(double));
  for (auto _ : state) {
    (void)buffer.FlushRead();  // drop the line feed of the previous round
    io.Rewind();
    LONG count = static_cast<LONG>(values.size());
    // Only FAILED is tested here, so any success code passes, unlike the list benchmark, which
    // requires S_OK exactly.
    const HRESULT hr = CFormattedIo::Scanf(&buffer, nullptr, L"%#Zb", &count, values.data());
    if (FAILED(hr) || count != static_cast<LONG>(values.size())) {
      state.SkipWithError("Scanf failed");
      break;
    }
    benchmark::DoNotOptimize(values.data());
  }
  // Bytes processed counts the block payload, not the header or the line feed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlockBytes));
}
BENCHMARK(BM_Scanf_Block_16MiB)->Unit(benchmark::kMillisecond);

void BM_Memcpy_16MiB(benchmark::State& state) {
  std::vector<char> from(kBlockBytes, 'x');
  std::vector<char> to(kBlockBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBlockBytes);
    benchmark::DoNotOptimize(to.data());
    // ClobberMemory makes the copied bytes count as observed, so the memcpy cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlockBytes));
}
BENCHMARK(BM_Memcpy_16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
