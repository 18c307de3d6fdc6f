// Configuration store files through the store's file reader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "configserver/store_error.h"
#include "configserver/store_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/vq_store_fuzz_" + std::to_string(getpid()) + ".xml";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  std::fclose(file);
  if (written) {
    try {
      (void)ReadStoreFile(path);
    } catch (const StoreError&) {
      // A file the store refuses: the expected answer to most inputs.
    }
  }
  std::remove(path.c_str());
  return 0;
}
