// Runs a program under a file-size limit in bytes, with SIGXFSZ (which a write
// past the limit raises) at its default, which ends the process:
//   file_size_limited_run BYTES PROGRAM [ARGUMENT ...]
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: file_size_limited_run BYTES PROGRAM [ARGUMENT ...]\n");
    return 125;
  }
  const rlimit limit{std::strtoull(argv[1], nullptr, 10), RLIM_INFINITY};
  if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    std::perror("file_size_limited_run");
    return 126;
  }
  execv(argv[2], argv + 2);
  std::perror("file_size_limited_run");
  return 127;
}
