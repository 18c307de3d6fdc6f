/*
 * CallInChild forks. The child runs the call, then writes the HRESULT as an unsigned decimal line
 * followed by the error description as narrow text, and leaves through _exit. The parent waits up
 * to 20 s for the pipe to turn readable, reads it to end of file, parses the answer, and then
 * kills and reaps the child in every case. TakeErrorDescription consumes the thread's error
 * information.
 */
#include "child_answer_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "platform/error_info.h"
#include "platform/text_encoding.h"

std::wstring TakeErrorDescription() {
  ComPtr<IErrorInfo> info;
  CBstr description;
  // GetErrorInfo gives S_FALSE with no object when there is none, and an empty string is returned.
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || FAILED(info->GetDescription(&description))) return {};
  return description.Str();
}

ChildAnswer CallInChild(const std::function<HRESULT()>& call) {
  constexpr int kBoundMs = 20000;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const HRESULT hr = call();
    // The uint32_t cast turns a failure code such as E_FAIL (0x80004005) into 2147500037, which
    // std::stoul reads back and the cast restores.
    const std::string text = std::to_string(static_cast<uint32_t>(hr)) + "\n" + WideToNarrow(TakeErrorDescription());
    // _exit ends the child without running exit handlers or destructors copied from the parent.
    _exit(write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent closes its write end so that the reads below reach end of file once the child's
  // copy closes.
  close(fds[1]);
  ChildAnswer answer;
  pollfd ready{fds[0], POLLIN, 0};
  if (pid > 0 && poll(&ready, 1, kBoundMs) == 1) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    const size_t end = text.find('\n');
    // A child that ends without writing gives end of file at once: no newline is found, so there
    // is no answer.
    answer.answered = end != std::string::npos;
    if (answer.answered) {
      answer.hr = static_cast<HRESULT>(std::stoul(text.substr(0, end)));
      answer.description = NarrowToWide(text.substr(end + 1));
    }
  }
  if (pid > 0) {
    // Killed even after answering, so that waitpid never waits on a child that is still running.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(fds[0]);
  return answer;
}
