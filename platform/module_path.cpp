/*
 * Finds the file of the loaded module that holds a given address through the dynamic loader, with
 * symbolic links resolved by realpath.
 */
#include "platform/module_path.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/text_encoding.h"

HRESULT ModuleFilePath(const void* address, std::wstring* path) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return E_FAIL;
  char* resolved = realpath(info.dli_fname, nullptr);
  if (!resolved) return E_FAIL;
  *path = NarrowToWide(resolved);
  std::free(resolved);
  return S_OK;
}
