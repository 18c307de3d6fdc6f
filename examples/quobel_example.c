/* Drives the load through the C interface: in simulation by default, or on
   the instrument whose VISA resource name is given on the command line.
   The driver must be registered first (see tools/vqquobel_register.c). */
#include <stdio.h>

#include "vqQuobel.h"

static int Check(const char* step, ViSession vi, ViStatus status) {
  if (status >= 0) {
    printf("%-30s ok\n", step);
    return 1;
  }
  ViStatus code = 0;
  ViChar text[512] = "";
  vqQuobel_GetError(vi, &code, (ViInt32)sizeof text, text);
  printf("%-30s failed (0x%08X): %s\n", step, (unsigned)status, text);
  return 0;
}

static void PrintText(ViSession vi, const char* label, ViAttr attribute) {
  ViChar value[256] = "";
  if (vqQuobel_GetAttributeViString(vi, "", attribute, (ViInt32)sizeof value, value) >= 0) {
    printf("%-30s %s\n", label, value);
  }
}

static void RunSequence(ViSession vi) {
  Check("Constant-current mode", vi, vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT));
  Check("Level A = 2.5 A", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_LEVEL_A, 2.5));
  Check("Voltage limit = 30 V", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 30.0));
  Check("Current limit = 5 A", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_CURRENT_LIMIT, 5.0));
  Check("Input on", vi, vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_INPUT_ENABLED, VI_TRUE));

  ViReal64 volts = 0, amps = 0;
  if (Check("Measure voltage", vi, vqQuobel_MeasureVoltage(vi, &volts))) printf("%-30s %g V\n", "", volts);
  if (Check("Measure current", vi, vqQuobel_MeasureCurrent(vi, &amps))) printf("%-30s %g A\n", "", amps);

  ViInt32 code = 0;
  ViChar message[256] = "";
  if (Check("Error query", vi, vqQuobel_error_query(vi, &code, message))) {
    printf("%-30s %d, %s\n", "", (int)code, message);
  }
}

int main(int argc, char** argv) {
  const char* resource = argc > 1 ? argv[1] : "TCPIP::192.168.1.50::5025::SOCKET";
  const char* options = argc > 1 ? "QueryInstrStatus=true" : "Simulate=true";
  ViSession vi = 0;
  printf("%-30s %s (%s)\n", "Resource:", resource, options);
  if (!Check("Initialize", 0, vqQuobel_InitWithOptions(resource, VI_TRUE, VI_TRUE, options, &vi))) return 1;

  PrintText(vi, "Driver:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION);
  PrintText(vi, "Driver revision:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION);
  PrintText(vi, "Driver vendor:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR);
  PrintText(vi, "Supported models:", VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS);
  PrintText(vi, "Instrument manufacturer:", VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER);
  PrintText(vi, "Instrument model:", VQQUOBEL_ATTR_INSTRUMENT_MODEL);
  PrintText(vi, "Firmware revision:", VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION);

  RunSequence(vi);
  return Check("Close", vi, vqQuobel_close(vi)) ? 0 : 1;
}
