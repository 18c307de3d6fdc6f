/* Registers a COM driver module for the current user, as a set-up step:
   loads the module given on the command line and calls its DllInstall. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

typedef int32_t (*InstallFunction)(int32_t install, const wchar_t* command_line);

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <module.so>\n", argv[0]);
    return 2;
  }
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  void* symbol = dlsym(module, "DllInstall");
  InstallFunction install = NULL;
  memcpy(&install, &symbol, sizeof install); /* ISO C has no object-to-function pointer cast */
  if (!install) {
    fprintf(stderr, "%s has no DllInstall\n", argv[1]);
    return 1;
  }
  const int32_t hr = install(1, L"user");
  if (hr < 0) {
    fprintf(stderr, "registration failed (0x%08X)\n", (unsigned)hr);
    return 1;
  }
  printf("registered %s for the current user\n", argv[1]);
  return 0;
}
