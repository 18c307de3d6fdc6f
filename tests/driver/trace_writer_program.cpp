// A second process that traces into a file the tests name: it initialises a
// simulated driver object with that TraceName, makes one call, prints the
// HRESULT of Initialize as "0x%08X" on a line of its own, and keeps the file
// open until its standard input ends (at most a minute), then closes it.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  HRESULT initialized = E_FAIL;
  {
    ComPtr<IQuobel> driver;
    Quobel* raw = nullptr;
    if (FAILED(Quobel::CreateInstance(&raw))) return 4;
    driver.Attach(raw);
    const CBstr resource(L"TCPIP0::127.0.0.1::5025::SOCKET");
    const CBstr options(L"Simulate=true, DriverSetup=Trace=true, TraceName=" + NarrowToWide(argv[1]));
    initialized = driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get());
    double level = 0;
    if (SUCCEEDED(initialized)) driver->get_LevelA(&level);
    std::printf("0x%08X\n", static_cast<unsigned>(initialized));
    std::fflush(stdout);
    WaitForEndOfInput();
    if (SUCCEEDED(initialized)) driver->Close();
  }
  CoUninitialize();
  return 0;
}
