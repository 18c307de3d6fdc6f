// Creates the driver object, prints its identity, initialises it in
// simulation and prints the instrument identity it got.
#include <cstdio>
#include <string>

#include "driver/quobel.h"
#include "platform/text_encoding.h"

namespace {

// Calls whichever identity getter is passed, through the member pointer, and prints its text
// narrowed for printf, or the failure HRESULT; a failure only prints and returns, so the next
// getter still runs.
void PrintText(const char* label, HRESULT (IIviDriverIdentity::*get)(BSTR*), IIviDriverIdentity* identity) {
  CBstr value;
  const HRESULT hr = (identity->*get)(&value);
  if (FAILED(hr)) {
    std::printf("%-28s failed (0x%08X)\n", label, static_cast<unsigned>(hr));
    return;
  }
  std::printf("%-28s %s\n", label, WideToNarrow(value.View()).c_str());
}

// Prints the HRESULT whether the step succeeded or not, so a success code other than S_OK shows
// too.
void Report(const char* step, HRESULT hr) {
  std::printf("%-28s %s (0x%08X)\n", step, SUCCEEDED(hr) ? "ok" : "failed", static_cast<unsigned>(hr));
}

// A typical sequence: constant-current mode, level A, limits, input on,
// measurements and the error state.
void RunSequence(IQuobel* load, IIviDriverUtility* utility) {
  Report("ConfigureMode(CC):", load->ConfigureMode(QuobelModeConstantCurrent));
  Report("LevelA = 2.5 A:", load->put_LevelA(2.5));
  Report("VoltageLimit = 30 V:", load->put_VoltageLimit(30.0));
  Report("CurrentLimit = 5 A:", load->put_CurrentLimit(5.0));
  Report("InputEnabled = true:", load->put_InputEnabled(VARIANT_TRUE));
  double level = 0, volts = 0, amps = 0;
  load->get_LevelA(&level);
  std::printf("%-28s %g A\n", "LevelA:", level);
  // A measurement is printed only when it succeeded; a failure prints nothing.
  if (SUCCEEDED(load->MeasureVoltage(&volts))) std::printf("%-28s %g V\n", "Measured voltage:", volts);
  if (SUCCEEDED(load->MeasureCurrent(&amps))) std::printf("%-28s %g A\n", "Measured current:", amps);
  LONG code = 0;
  CBstr message;
  if (SUCCEEDED(utility->ErrorQuery(&code, &message))) {
    std::printf("%-28s %d, %s\n", "Error query:", static_cast<int>(code), WideToNarrow(message.View()).c_str());
  }
}

}  // namespace

int main() {
  Quobel* raw = nullptr;
  // CreateInstance hands back a bare pointer, which the ComPtr below takes over so that it is
  // released when main returns.
  if (FAILED(Quobel::CreateInstance(&raw))) {
    std::fputs("could not create the driver object\n", stderr);
    return 1;
  }
  ComPtr<Quobel> driver;
  driver.Attach(raw);

  ComPtr<IIviDriverIdentity> identity;
  // The cast picks IQuobel's get_Identity on the driver object; the same identity object is used
  // before and after Initialize.
  if (FAILED(static_cast<IQuobel*>(driver.Get())->get_Identity(identity.ReleaseAndGetAddressOf()))) return 1;
  PrintText("Description:", &IIviDriverIdentity::get_Description, identity.Get());
  PrintText("Revision:", &IIviDriverIdentity::get_Revision, identity.Get());
  PrintText("Vendor:", &IIviDriverIdentity::get_Vendor, identity.Get());
  PrintText("Identifier:", &IIviDriverIdentity::get_Identifier, identity.Get());
  PrintText("Supported instrument models:", &IIviDriverIdentity::get_SupportedInstrumentModels, identity.Get());

  IQuobel* load = driver.Get();
  CBstr resource(L"TCPIP::192.168.1.50::5025::SOCKET");
  CBstr options(L"Simulate=true, DriverSetup=Model=QuobelP");
  // Both strings are passed through Get(), as BSTRs the CBstr objects keep until main returns.
  HRESULT hr = load->Initialize(resource.Get(), VARIANT_TRUE, VARIANT_TRUE, options.Get());
  std::printf("%-28s 0x%08X\n", "Initialize (simulated):", static_cast<unsigned>(hr));
  if (FAILED(hr)) return 1;
  // The instrument fields are printed only once Initialize has succeeded.
  PrintText("Instrument manufacturer:", &IIviDriverIdentity::get_InstrumentManufacturer, identity.Get());
  PrintText("Instrument model:", &IIviDriverIdentity::get_InstrumentModel, identity.Get());
  PrintText("Firmware revision:", &IIviDriverIdentity::get_InstrumentFirmwareRevision, identity.Get());
  // The driver object is passed as the utility interface too, converted implicitly from Quobel*.
  RunSequence(load, driver.Get());
  hr = load->Close();
  std::printf("%-28s 0x%08X\n", "Close:", static_cast<unsigned>(hr));
  // The exit status follows only creation, get_Identity, Initialize and Close; failed steps of the
  // sequence are printed but leave it at 0.
  return FAILED(hr) ? 1 : 0;
}
