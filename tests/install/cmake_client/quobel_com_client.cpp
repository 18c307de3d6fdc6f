// A C++ program of the installed driver's users: creates the class Quobel
// through the COM runtime (the driver found by its registration), opens the
// instrument named on the command line and prints one measurement. A failed
// step prints its HRESULT and the description its error information holds.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/com_runtime.h"
#include "platform/error_info.h"
#include "quobel_interfaces.h"

namespace {

// The driver's texts are Latin-1; a wider character shows as '?'.
std::string Narrow(std::wstring_view text) {
  std::string narrow;
  for (const wchar_t c : text) narrow.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return narrow;
}

// The description of the thread's last failure, taken from its error information.
std::string FailureDescription() {
  ComPtr<IErrorInfo> info;
  CBstr description;
  if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) != S_OK || FAILED(info->GetDescription(&description))) return "";
  return Narrow(description.View());
}

// Prints a failure's HRESULT and description; true when the step failed.
bool Failed(const char* step, HRESULT hr) {
  if (SUCCEEDED(hr)) return false;
  std::fprintf(stderr, "%s failed (0x%08X): %s\n", step, static_cast<unsigned>(hr), FailureDescription().c_str());
  return true;
}

int Run(const wchar_t* resource) {
  ComPtr<IQuobel> driver;
  if (Failed("CoCreateInstance", CoCreateInstance(CLSID_Quobel, nullptr, CLSCTX_INPROC_SERVER, IidOf<IQuobel>(),
                                                  reinterpret_cast<void**>(driver.ReleaseAndGetAddressOf())))) {
    return 1;
  }
  const CBstr name(resource);
  const CBstr options(L"QueryInstrStatus=true");
  if (Failed("Initialize", driver->Initialize(name.Get(), VARIANT_TRUE, VARIANT_TRUE, options.Get()))) return 1;
  double volts = 0;
  bool failed = Failed("MeasureVoltage", driver->MeasureVoltage(&volts));
  if (!failed) std::printf("%g V\n", volts);
  failed |= Failed("Close", driver->Close());
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <VISA resource>\n", argv[0]);
    return 2;
  }
  std::wstring resource;
  for (const char* c = argv[1]; *c; ++c) resource.push_back(static_cast<unsigned char>(*c));
  if (Failed("CoInitializeEx", CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  const int status = Run(resource.c_str());
  CoUninitialize();
  return status;
}
