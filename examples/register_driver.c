/* Registers COM server modules, as a set-up step: loads each module given on
   the command line and calls its DllInstall for the current user, or, for a
   module without one (the VISA-COM component), its DllRegisterServer. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

typedef int32_t (*InstallFunction)(int32_t install, const wchar_t* command_line);
typedef int32_t (*RegisterFunction)(void);

/* ISO C has no object-to-function pointer cast. */
static void* Entry(void* module, const char* name) { return dlsym(module, name); }

static int Register(const char* path) {
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  void* install_symbol = Entry(module, "DllInstall");
  void* register_symbol = Entry(module, "DllRegisterServer");
  int32_t hr = 0;
  if (install_symbol) {
    InstallFunction install = NULL;
    memcpy(&install, &install_symbol, sizeof install);
    hr = install(1, L"user");
  } else if (register_symbol) {
    RegisterFunction register_server = NULL;
    memcpy(&register_server, &register_symbol, sizeof register_server);
    hr = register_server();
  } else {
    fprintf(stderr, "%s has neither DllInstall nor DllRegisterServer\n", path);
    return 1;
  }
  if (hr < 0) {
    fprintf(stderr, "registration of %s failed (0x%08X)\n", path, (unsigned)hr);
    return 1;
  }
  printf("registered %s\n", path);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <module.so>...\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    if (Register(argv[i]) != 0) return 1;
  }
  return 0;
}
