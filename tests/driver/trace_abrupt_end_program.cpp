// A client that traces a few calls and then ends without Close, as its second
// argument says: "kill" sends itself SIGKILL, "_exit" calls _exit, "return"
// returns from main with the object never released. The trace file it leaves
// must hold every record it finished (trace_abrupt_end_test.cpp).
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "driver/quobel.h"
#include "platform/bstr.h"
#include "platform/com_runtime.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 3;
  Quobel* object = nullptr;
  if (FAILED(Quobel::CreateInstance(&object))) return 4;
  IQuobel* driver = object;  // never released
  const std::string trace_name = argv[1];
  const CBstr resource(L"TCPIP0::127.0.0.1::5025::SOCKET");
  const CBstr options(L"Simulate=true, DriverSetup=Trace=true, TraceName=" +
                      std::wstring(trace_name.begin(), trace_name.end()));
  if (driver->Initialize(resource.Get(), VARIANT_FALSE, VARIANT_FALSE, options.Get()) != S_OK) return 5;
  if (driver->put_LevelA(2.5) != S_OK) return 6;
  double level = 0;
  if (driver->get_LevelA(&level) != S_OK) return 7;
  if (SUCCEEDED(driver->put_TransientDutyCycle(-1.0))) return 8;
  const std::string_view ending = argv[2];
  if (ending == "kill") raise(SIGKILL);
  if (ending == "_exit") _exit(0);
  return 0;
}
