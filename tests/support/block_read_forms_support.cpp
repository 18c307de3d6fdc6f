#include "block_read_forms_support.h"

#include <algorithm>

#include "contracts/keep_timeout.h"

namespace iosession_test {
namespace {

std::string BytesOf(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

template <class T>
BlockReadForm Typed(const char* name, LONG count) {
  return {name,
          [count](IIoSession& s, std::string* got) {
            std::vector<T> values(16);
            LONG n = 0;
            const HRESULT hr = s.ReadBlock(values.data(), count, &n, false, true, kKeepTimeout);
            *got = BytesOf(values.data(), static_cast<size_t>(n) * sizeof(T));
            return hr;
          },
          std::min<size_t>(8, static_cast<size_t>(count) * sizeof(T))};
}

BlockReadForm Array(const char* name, LONG code) {
  return {name,
          [code](IIoSession& s, std::string* got) {
            SAFEARRAY* block = nullptr;
            const HRESULT hr = s.ReadBlock(&block, code, false, true, kKeepTimeout);
            if (block) {
              *got = BytesOf(block->pvData, block->rgsabound[0].cElements * block->cbElements);
              SafeArrayDestroy(block);
            }
            return hr;
          },
          8};
}

}  // namespace

const std::vector<BlockReadForm>& BlockReadForms() {
  static const std::vector<BlockReadForm> forms = {
      Typed<BYTE>("bytes", 16),
      Typed<BYTE>("bytes, fewer than the header's length", 3),
      Typed<double>("doubles", 4),
      Array("SAFEARRAY of bytes", 0),
      Array("SAFEARRAY of doubles", 5),
      {"%#b through Scanf",
       [](IIoSession& s, std::string* got) {
         char data[16] = {};
         LONG n = 16;
         const HRESULT hr = s.Scanf(L"%#b", &n, data);
         *got = BytesOf(data, static_cast<size_t>(n));
         return hr;
       },
       8},
      {"%3b through Scanf",
       [](IIoSession& s, std::string* got) {
         char data[3] = {};
         const HRESULT hr = s.Scanf(L"%3b", data);
         *got = BytesOf(data, sizeof data);
         return hr;
       },
       3},
      {"%$Sb through Scanf",
       [](IIoSession& s, std::string* got) {
         SAFEARRAY* block = nullptr;
         const HRESULT hr = s.Scanf(L"%$Sb", &block);
         if (block) {
           *got = BytesOf(block->pvData, block->rgsabound[0].cElements);
           SafeArrayDestroy(block);
         }
         return hr;
       },
       8},
  };
  return forms;
}

const std::vector<std::string>& BlockDataEndingLikeAMessage() {
  static const std::vector<std::string> data = {"ABCDEFG\n", "ABCDEF\r\n", std::string("\x3F\xF0\0\0\0\0\0\x0A", 8)};
  return data;
}

}  // namespace iosession_test
