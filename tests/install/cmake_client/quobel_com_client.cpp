// A C++ program of the installed driver's users: creates the class Quobel
// through the COM runtime (the driver found by its registration), opens the
// instrument named on the command line and prints one measurement.
#include <cstdio>
#include <string>

#include "platform/com_runtime.h"
#include "quobel_interfaces.h"

namespace {

int Run(const wchar_t* resource) {
  ComPtr<IQuobel> driver;
  HRESULT hr = CoCreateInstance(CLSID_Quobel, nullptr, CLSCTX_INPROC_SERVER, IidOf<IQuobel>(),
                                reinterpret_cast<void**>(driver.ReleaseAndGetAddressOf()));
  if (FAILED(hr)) {
    std::fprintf(stderr, "CoCreateInstance failed (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }
  CBstr name(resource);
  CBstr options(L"QueryInstrStatus=true");
  hr = driver->Initialize(name.Get(), VARIANT_TRUE, VARIANT_TRUE, options.Get());
  double volts = 0;
  if (SUCCEEDED(hr)) hr = driver->MeasureVoltage(&volts);
  if (SUCCEEDED(hr)) std::printf("%g V\n", volts);
  const HRESULT closed = driver->Close();
  if (FAILED(hr) || FAILED(closed)) {
    std::fprintf(stderr, "the driver failed (0x%08X, close 0x%08X)\n", static_cast<unsigned>(hr),
                 static_cast<unsigned>(closed));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <VISA resource>\n", argv[0]);
    return 2;
  }
  std::wstring resource;
  for (const char* c = argv[1]; *c; ++c) resource.push_back(static_cast<unsigned char>(*c));
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
  const int status = Run(resource.c_str());
  CoUninitialize();
  return status;
}
