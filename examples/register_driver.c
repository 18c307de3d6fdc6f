/* Registers COM modules, as a set-up step: loads each module given on the
   command line and calls its DllInstall for the current user, or, for a
   module without one (a shared component), its DllRegisterServer. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

typedef int32_t (*InstallFunction)(int32_t install, const wchar_t* command_line);
typedef int32_t (*RegisterFunction)(void);

static int Register(const char* path) {
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 0;
  }
  void* install_symbol = dlsym(module, "DllInstall");
  void* register_symbol = dlsym(module, "DllRegisterServer");
  /* ISO C has no object-to-function pointer cast. */
  InstallFunction install = NULL;
  RegisterFunction register_server = NULL;
  memcpy(&install, &install_symbol, sizeof install);
  memcpy(&register_server, &register_symbol, sizeof register_server);
  if (!install && !register_server) {
    fprintf(stderr, "%s has no DllInstall or DllRegisterServer\n", path);
    return 0;
  }
  const int32_t hr = install ? install(1, L"user") : register_server();
  if (hr < 0) {
    fprintf(stderr, "registration of %s failed (0x%08X)\n", path, (unsigned)hr);
    return 0;
  }
  printf("registered %s %s\n", path, install ? "for the current user" : "for the machine");
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <module.so>...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (!Register(argv[i])) return 1;
  }
  return 0;
}
