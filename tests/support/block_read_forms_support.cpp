/*
 * Builds the table of ways a test can read a definite-length block from an IIoSession: typed
 * arrays through ReadBlock, or ReadBlockNoPoll followed by FlushRead; SAFEARRAYs through ReadBlock
 * with a type code; and Scanf with three block formats. Every form's `read` copies the delivered
 * data into `got` as raw bytes, so a test can compare them with the sent block whatever the
 * element type. `element` and `most` let Delivered predict how many bytes that is. Both tables are
 * function-local statics built on the first call. The second table supplies block data whose tail
 * looks like a message terminator.
 */
#include "block_read_forms_support.h"

#include "contracts/keep_timeout.h"

namespace iosession_test {
namespace {

// Copies exactly `size` bytes, zero bytes included, so binary data survives in the string.
std::string BytesOf(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

template <class T>
HRESULT ReadTyped(IIoSession& s, LONG count, bool no_poll, std::string* got) {
  // Sixteen elements cover the largest count any typed form asks for: 16 bytes, or 4 doubles.
  std::vector<T> values(16);
  LONG n = 0;
  // Without its own discard, the read leaves the block's line end to FlushRead.
  const HRESULT hr = no_poll ? s.ReadBlockNoPoll(values.data(), count, &n, false, false, kKeepTimeout)
                             : s.ReadBlock(values.data(), count, &n, false, true, kKeepTimeout);
  *got = BytesOf(values.data(), static_cast<size_t>(n) * sizeof(T));
  // On failure, or when ReadBlock has already discarded the rest of the message, the result is
  // returned without a flush.
  if (FAILED(hr) || !no_poll) return hr;
  return s.FlushRead(kKeepTimeout);
}

template <class T>
BlockReadForm Typed(const char* name, LONG count, bool no_poll = false) {
  // `most` is count * sizeof(T). With count 3, Delivered(16) is min(16, 3) / 1 * 1 = 3 bytes.
  return {name,
          [count, no_poll](IIoSession& s, size_t, std::string* got) { return ReadTyped<T>(s, count, no_poll, got); },
          sizeof(T), static_cast<size_t>(count) * sizeof(T)};
}

// `code` is passed through as ReadBlock's type argument; `most` keeps its unbounded default
// because the array is sized by the call.
BlockReadForm Array(const char* name, LONG code, size_t element) {
  return {name,
          [code](IIoSession& s, size_t, std::string* got) {
            SAFEARRAY* block = nullptr;
            const HRESULT hr = s.ReadBlock(&block, code, false, true, kKeepTimeout);
            if (block) {
              *got = BytesOf(block->pvData, block->rgsabound[0].cElements * block->cbElements);
              // The form owns the returned array and destroys it once the bytes are copied.
              SafeArrayDestroy(block);
            }
            return hr;
          },
          element};
}

}  // namespace

const std::vector<BlockReadForm>& BlockReadForms() {
  static const std::vector<BlockReadForm> forms = {
      Typed<BYTE>("bytes", 16),
      Typed<BYTE>("bytes, fewer than the header's length", 3),
      Typed<double>("doubles", 4),
      Array("SAFEARRAY of bytes", 0, 1),
      Array("SAFEARRAY of doubles", 5, sizeof(double)),
      {"%#b through Scanf",
       [](IIoSession& s, size_t, std::string* got) {
         char data[16] = {};
         // `n` goes in as the room in `data` (16), and its value after the call is taken as the
         // number of bytes delivered.
         LONG n = 16;
         const HRESULT hr = s.Scanf(L"%#b", &n, data);
         *got = BytesOf(data, static_cast<size_t>(n));
         return hr;
       },
       1, 16},
      {"%3b through Scanf",
       [](IIoSession& s, size_t block, std::string* got) {
         char data[3] = {};
         // The %3b form hands back no count, so the delivered length is taken as min(3, block).
         const HRESULT hr = s.Scanf(L"%3b", data);
         *got = BytesOf(data, std::min(sizeof data, block));
         return hr;
       },
       1, 3},
      {"%$Sb through Scanf",
       [](IIoSession& s, size_t, std::string* got) {
         SAFEARRAY* block = nullptr;
         const HRESULT hr = s.Scanf(L"%$Sb", &block);
         if (block) {
           *got = BytesOf(block->pvData, block->rgsabound[0].cElements);
           SafeArrayDestroy(block);
         }
         return hr;
       }},
      Typed<BYTE>("ReadBlockNoPoll of bytes, then FlushRead", 16, true),
  };
  return forms;
}

const std::vector<std::string>& BlockDataEndingLikeAMessage() {
  // Built with an explicit length of 8 so that the embedded zero bytes stay in the string.
  static const std::vector<std::string> data = {"ABCDEFG\n", "ABCDEF\r\n", std::string("\x3F\xF0\0\0\0\0\0\x0A", 8),
                                                "\r"};
  return data;
}

}  // namespace iosession_test
