// A client that keeps a driver object in static storage and leaves it
// initialised and tracing: it is released after main returns, once the exit
// handlers have ended the main thread's thread-local storage and the statics
// made during main, and its release still ends the trace file. Run by ctest
// under AddressSanitizer, the program must end with 0 and without a report.
#include <cstdlib>
#include <string>

#include "driver/quobel.h"
#include "platform/bstr.h"
#include "platform/com_runtime.h"

namespace {

ComPtr<IQuobel> g_driver;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  Quobel* raw = nullptr;
  if (FAILED(Quobel::CreateInstance(&raw))) return 4;
  g_driver.Attach(raw);
  const CBstr resource(L"TCPIP0::127.0.0.1::5025::SOCKET");
  const std::string trace_name = argv[1];
  const CBstr options(L"Simulate=true, DriverSetup=Trace=true, TraceName=" +
                      std::wstring(trace_name.begin(), trace_name.end()));
  if (g_driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get()) != S_OK) return 5;
  double level = 0;
  if (g_driver->get_LevelA(&level) != S_OK) return 6;
  // A failure leaves its error information with the thread.
  if (SUCCEEDED(g_driver->put_TransientDutyCycle(-1.0))) return 7;
  return 0;
}
