// A second process that traces into a file the tests name. It initialises a
// simulated driver object with that TraceName and makes three calls; then, as
// its second argument says:
//   "hold"   prints the HRESULT of Initialize as "0x%08X" on a line of its own,
//            keeps the file open until its standard input ends (at most a
//            minute), closes it and ends;
//   "kill"   sends itself SIGKILL, "_exit" calls _exit, "return" returns from
//            main with the object never released: the file it leaves must
//            hold every record it finished;
//   "loop"   closes, prints "ready" on a line of its own, then initialises and
//            closes again and again (at most a minute, or 100000 times) until
//            it is killed.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/quobel.h"
#include "platform/bstr.h"
#include "platform/com_runtime.h"
#include "platform/text_encoding.h"

namespace {

constexpr auto kLongestHold = std::chrono::minutes(1);

// Returns once standard input ends or the time is up.
void WaitForEndOfInput() {
  const auto deadline = std::chrono::steady_clock::now() + kLongestHold;
  char byte = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 1000) > 0 && read(STDIN_FILENO, &byte, 1) <= 0) return;
  }
}

// The calls after Initialize; false when one answers otherwise than expected.
bool MakeCalls(IQuobel* driver) {
  double level = 0;
  return driver->put_LevelA(2.5) == S_OK && driver->get_LevelA(&level) == S_OK &&
         FAILED(driver->put_TransientDutyCycle(-1.0));
}

int Hold(IQuobel* driver, HRESULT initialized) {
  if (SUCCEEDED(initialized) && !MakeCalls(driver)) return 6;
  std::printf("0x%08X\n", static_cast<unsigned>(initialized));
  std::fflush(stdout);
  WaitForEndOfInput();
  if (SUCCEEDED(initialized)) driver->Close();
  driver->Release();
  CoUninitialize();
  return 0;
}

int InitializeAndCloseUntilKilled(IQuobel* driver, BSTR resource, BSTR options) {
  if (driver->Close() != S_OK) return 7;
  std::printf("ready\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + kLongestHold;
  for (int i = 0; i < 100000 && std::chrono::steady_clock::now() < deadline; ++i) {
    if (driver->Initialize(resource, VARIANT_FALSE, VARIANT_FALSE, options) != S_OK || driver->Close() != S_OK) {
      return 8;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  Quobel* object = nullptr;
  if (FAILED(Quobel::CreateInstance(&object))) return 4;
  IQuobel* driver = object;
  const CBstr resource(L"TCPIP0::127.0.0.1::5025::SOCKET");
  const CBstr options(L"Simulate=true, DriverSetup=Trace=true, TraceName=" + NarrowToWide(argv[1]));
  const HRESULT initialized = driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get());
  const std::string_view ending = argv[2];
  if (ending == "hold") return Hold(driver, initialized);
  // The object is never released from here on.
  if (initialized != S_OK) return 5;
  if (ending == "loop") return InitializeAndCloseUntilKilled(driver, resource.Get(), options.Get());
  if (!MakeCalls(driver)) return 6;
  if (ending == "kill") raise(SIGKILL);
  if (ending == "_exit") _exit(0);
  return 0;
}
