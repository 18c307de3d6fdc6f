/* vqquobel-register: registers the driver module and the components it uses
   (VISA-COM, the configuration store) by their full paths, as an installer
   would, or unregisters them.

     vqquobel-register [--user | --machine] [--unregister] [--] [module.so ...]

   Without module arguments it takes the installed modules of its own
   installation: libvqQuobel.so, libvqVisaCom.so and libvqIviConfigServer.so in
   the library folder beside its own bin folder. A module with DllInstall (the
   driver) registers for the current user by default, machine-wide with
   --machine; a module with only DllRegisterServer (the components) registers
   machine-wide in either case. Both hives are files under the registry root
   ($VQ_REGISTRY_ROOT, else $XDG_CONFIG_HOME/vqregistry, else
   ~/.config/vqregistry). Registering again
   writes the same keys. Exit status: 0 done, 1 a module failed (the ones
   before it stay done), 2 a bad command line. Every failure names the
   module and the reason in words beside any code; a failure of the registry
   names the registry folder or file it met. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#ifndef VQ_LIBDIR_FROM_BINDIR
#define VQ_LIBDIR_FROM_BINDIR "../lib"
#endif

typedef int32_t (*InstallFunction)(int32_t install, const wchar_t* command_line);
typedef int32_t (*RegisterFunction)(void);

enum { kDone = 0, kFailed = 1, kBadCommandLine = 2 };

/* Out of memory, the one failure without a description of its own. */
#define VQ_E_OUT_OF_MEMORY ((int32_t)0x8007000Eu)

static const char* const kInstalledModules[] = {"libvqQuobel.so", "libvqVisaCom.so", "libvqIviConfigServer.so"};

struct Request {
  int install;       /* 1 register, 0 unregister */
  int machine_wide;  /* the driver's scope */
};

/* ISO C has no object-to-function pointer cast. */
static int Entry(void* module, const char* name, void* function, size_t size) {
  void* symbol = dlsym(module, name);
  if (!symbol) return 0;
  memcpy(function, &symbol, size);
  return 1;
}

static int ModuleErrorText(void* module, char* text, size_t size);

/* Drops what an earlier failure left in the thread's error information, so
   that only this call's failure is described. */
static void ClearModuleError(void* module) {
  char ignored[8];
  (void)ModuleErrorText(module, ignored, sizeof ignored);
}

static int32_t CallModule(void* module, struct Request request, const char** scope) {
  InstallFunction install = NULL;
  if (Entry(module, "DllInstall", &install, sizeof install)) {
    *scope = request.machine_wide ? "machine-wide" : "for the current user";
    ClearModuleError(module);
    return install(request.install, request.machine_wide ? L"" : L"user");
  }
  RegisterFunction server = NULL;
  const char* name = request.install ? "DllRegisterServer" : "DllUnregisterServer";
  if (!Entry(module, name, &server, sizeof server)) {
    *scope = NULL;
    return 0;
  }
  *scope = "machine-wide";
  ClearModuleError(module);
  return server();
}

/* The description the module's failure left in the thread's error
   information, as ISO-8859-1 bytes (each character's code, as the platform
   keeps narrow text); false when it left none. The error object is reached
   through its interface's table of functions, as a C client of COM does. */
typedef struct ErrorInfo ErrorInfo;
typedef struct ErrorInfoFunctions {
  int32_t (*QueryInterface)(ErrorInfo*, const void*, void**);
  uint32_t (*AddRef)(ErrorInfo*);
  uint32_t (*Release)(ErrorInfo*);
  int32_t (*GetGUID)(ErrorInfo*, void*);
  int32_t (*GetSource)(ErrorInfo*, wchar_t**);
  int32_t (*GetDescription)(ErrorInfo*, wchar_t**);
} ErrorInfoFunctions;
struct ErrorInfo {
  const ErrorInfoFunctions* functions;
};
typedef int32_t (*GetErrorInfoFunction)(uint32_t reserved, ErrorInfo** info);
typedef void (*FreeStringFunction)(wchar_t* text);

static int ModuleErrorText(void* module, char* text, size_t size) {
  GetErrorInfoFunction get_error_info = NULL;
  FreeStringFunction free_string = NULL;
  if (!Entry(module, "GetErrorInfo", &get_error_info, sizeof get_error_info) ||
      !Entry(module, "SysFreeString", &free_string, sizeof free_string)) {
    return 0;
  }
  ErrorInfo* info = NULL;
  if (get_error_info(0, &info) != 0 || !info) return 0;
  wchar_t* description = NULL;
  const int found = info->functions->GetDescription(info, &description) >= 0 && description && description[0];
  if (found) {
    size_t i = 0;
    for (; description[i] && i + 1 < size; ++i) text[i] = description[i] <= 0xFF ? (char)description[i] : '?';
    text[i] = '\0';
  }
  free_string(description);
  info->functions->Release(info);
  return found;
}

/* What went wrong, in words, for a registration that returned hr: the
   registry's own description, which names the registry folder or file it met
   and why (no folder named, a damaged file, a file that cannot be written). */
static void FailureReason(void* module, int32_t hr, char* reason, size_t size) {
  if (ModuleErrorText(module, reason, size)) return;
  snprintf(reason, size, "%s", hr == VQ_E_OUT_OF_MEMORY ? "out of memory" : "the module's registration failed");
}

/* What a path names that is not a regular file, in words. */
static const char* KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: return "it is a directory";
    case S_IFIFO: return "it is a FIFO";
    case S_IFCHR: return "it is a character device";
    case S_IFBLK: return "it is a block device";
    case S_IFSOCK: return "it is a socket";
    default: return "it is not a regular file";
  }
}

/* Only a regular file is loaded: the loader would wait for ever on a FIFO and
   make a terminal the controlling terminal of a tool that leads its session.
   The path is looked at before anything is opened, and an open that waits for
   nothing and takes no terminal checks it again. The module is then loaded by
   its path: loaded through the descriptor it would take /proc/self/fd as its
   $ORIGIN and miss the libraries beside it. NULL for a regular file, else why
   it is not loaded. */
static const char* NotAModuleFile(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return strerror(errno);
  if (!S_ISREG(status.st_mode)) return KindOf(status.st_mode);
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENXIO ? KindOf(S_IFSOCK) : strerror(errno);
  const int described = fstat(fd, &status) == 0 ? 0 : errno;
  close(fd);
  if (described != 0) return strerror(described);
  return S_ISREG(status.st_mode) ? NULL : KindOf(status.st_mode);
}

/* The registry keeps the module's full path, so the module is loaded by its
   canonical absolute path whatever the caller wrote. */
static int Apply(const char* path, struct Request request) {
  char full_path[PATH_MAX];
  if (!realpath(path, full_path)) {
    fprintf(stderr, "vqquobel-register: cannot find %s: %s\n", path, strerror(errno));
    return kFailed;
  }
  const char* refusal = NotAModuleFile(full_path);
  if (refusal) {
    fprintf(stderr, "vqquobel-register: cannot load %s: %s\n", full_path, refusal);
    return kFailed;
  }
  void* module = dlopen(full_path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fprintf(stderr, "vqquobel-register: cannot load %s: %s\n", full_path, dlerror());
    return kFailed;
  }
  const char* done = request.install ? "registered" : "unregistered";
  const char* scope = NULL;
  const int32_t hr = CallModule(module, request, &scope);
  if (!scope) {
    fprintf(stderr, "vqquobel-register: %s could not be %s: the module has no registration entry point\n", full_path,
            done);
    return kFailed;
  }
  if (hr < 0) {
    char reason[1024];
    FailureReason(module, hr, reason, sizeof reason);
    fprintf(stderr, "vqquobel-register: %s could not be %s (0x%08X): %s\n", full_path, done, (unsigned)hr, reason);
    return kFailed;
  }
  /* Each line stands before the next module runs; a report that cannot be
     written fails the run. */
  if (printf("%s %s %s\n", done, full_path, scope) < 0 || fflush(stdout) != 0) {
    fprintf(stderr, "vqquobel-register: %s was %s, but the report could not be written\n", full_path, done);
    return kFailed;
  }
  return kDone;
}

/* The installed modules: <folder of this program>/<libdir relative to bindir>. */
static int ApplyInstalled(struct Request request) {
  char program[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
  if (length <= 0 || (size_t)length >= sizeof program) { /* a full buffer may hold a cut name */
    fprintf(stderr, "vqquobel-register: cannot find its own file: %s\n",
            length <= 0 ? strerror(errno) : "its path is too long");
    return kFailed;
  }
  program[length] = '\0';
  char* slash = strrchr(program, '/');
  if (slash) *slash = '\0';
  for (size_t i = 0; i < sizeof kInstalledModules / sizeof kInstalledModules[0]; ++i) {
    char path[PATH_MAX];
    const int written = snprintf(path, sizeof path, "%s/%s/%s", program, VQ_LIBDIR_FROM_BINDIR, kInstalledModules[i]);
    if (written < 0 || (size_t)written >= sizeof path) {
      fprintf(stderr, "vqquobel-register: the path of %s is too long\n", kInstalledModules[i]);
      return kFailed;
    }
    const int result = Apply(path, request);
    if (result != kDone) return result;
  }
  return kDone;
}

static int Usage(FILE* out, int status) {
  fprintf(out,
          "usage: vqquobel-register [--user | --machine] [--unregister] [--] [module.so ...]\n"
          "Registers the driver module and the components it uses by their full paths (without\n"
          "modules: the installed ones). The driver registers for the current user by default,\n"
          "machine-wide with --machine; the components register machine-wide. --unregister\n"
          "removes what registering wrote.\n");
  return status;
}

/* Options may stand anywhere among the modules (up to "--"): all are read
   before the first module runs, so none is taken for a module. */
int main(int argc, char** argv) {
  struct Request request = {1, 0};
  int modules = 0;
  int options_end = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options_end || arg[0] != '-') {
      argv[++modules] = argv[i]; /* the modules move to the front, in order */
    } else if (strcmp(arg, "--") == 0) {
      options_end = 1;
    } else if (strcmp(arg, "--user") == 0) {
      request.machine_wide = 0;
    } else if (strcmp(arg, "--machine") == 0) {
      request.machine_wide = 1;
    } else if (strcmp(arg, "--unregister") == 0) {
      request.install = 0;
    } else if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      return Usage(stdout, kDone);
    } else {
      fprintf(stderr, "vqquobel-register: unknown option %s\n", arg);
      return Usage(stderr, kBadCommandLine);
    }
  }
  if (modules == 0) return ApplyInstalled(request);
  for (int i = 1; i <= modules; ++i) {
    const int result = Apply(argv[i], request);
    if (result != kDone) return result;
  }
  return kDone;
}
