/* The C program that tests the driver's C interface through its public
   header and shared library, in simulation. The driver's class is registered
   in a private registry for the run, since sessions create their object
   through COM. */
#define _XOPEN_SOURCE 700

#include <ftw.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "c_test_support.h"

/* The registration entry points of the driver's module. */
int32_t DllRegisterServer(void);
int32_t DllUnregisterServer(void);

static int remove_entry(const char* path, const struct stat* info, int flag, struct FTW* ftw) {
  (void)info;
  (void)flag;
  (void)ftw;
  return remove(path);
}

int main(void) {
  char root[] = "/tmp/vq_ivic_c_test.XXXXXX";
  if (!mkdtemp(root) || setenv("VQ_REGISTRY_ROOT", root, 1) != 0) {
    perror("private registry");
    return 2;
  }
  if (DllRegisterServer() != 0) {
    fputs("could not register the driver's class\n", stderr);
    return 2;
  }
  ct_session_tests();
  ct_threads_tests();
  ct_string_out_tests();
  ct_attribute_tests();
  ct_function_tests();
  ct_model_tests();
  ct_trace_refusal_tests();
  ct_visa_types_first_tests();
  DllUnregisterServer();
  nftw(root, remove_entry, 8, FTW_DEPTH | FTW_PHYS);
  if (ct_failures != 0) {
    fprintf(stderr, "%d check(s) failed\n", ct_failures);
    return 1;
  }
  puts("all checks passed");
  return 0;
}
