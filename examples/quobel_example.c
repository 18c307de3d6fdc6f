/* Drives the load through the C interface: in simulation by default, or on
   the instrument whose VISA resource name is given on the command line.
   The driver must be registered first (see tools/vqquobel_register.c). */
#include <stdio.h>

#include "vqQuobel.h"

/* Prints a failed step's status and the driver's text for it. */
static void PrintFailure(const char* step, ViSession vi, ViStatus status) {
  ViStatus code = 0;
  ViChar text[512] = "";
  vqQuobel_GetError(vi, &code, (ViInt32)sizeof text, text);
  printf("%-30s failed (0x%08X): %s\n", step, (unsigned)status, text);
}

/* Prints the step's outcome; returns 1 when it succeeded. */
static int Check(const char* step, ViSession vi, ViStatus status) {
  if (status < 0) {
    PrintFailure(step, vi, status);
    return 0;
  }
  printf("%-30s ok\n", step);
  return 1;
}

/* Prints a text attribute; returns 1 when it could be read. */
static int PrintText(ViSession vi, const char* label, ViAttr attribute) {
  ViChar value[256] = "";
  const ViStatus status = vqQuobel_GetAttributeViString(vi, "", attribute, (ViInt32)sizeof value, value);
  if (status < 0) {
    PrintFailure(label, vi, status);
    return 0;
  }
  printf("%-30s %s\n", label, value);
  return 1;
}

/* Returns the number of steps that failed; a failed step does not stop the
   ones after it. */
static int PrintDriverAndInstrument(ViSession vi) {
  int failed = 0;
  failed += !PrintText(vi, "Driver:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION);
  failed += !PrintText(vi, "Driver revision:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION);
  failed += !PrintText(vi, "Driver vendor:", VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR);
  failed += !PrintText(vi, "Supported models:", VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS);
  failed += !PrintText(vi, "Instrument manufacturer:", VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER);
  failed += !PrintText(vi, "Instrument model:", VQQUOBEL_ATTR_INSTRUMENT_MODEL);
  failed += !PrintText(vi, "Firmware revision:", VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION);
  return failed;
}

static int RunSequence(ViSession vi) {
  int failed = 0;
  failed += !Check("Constant-current mode", vi, vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT));
  failed += !Check("Level A = 2.5 A", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_LEVEL_A, 2.5));
  failed +=
      !Check("Voltage limit = 30 V", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 30.0));
  failed += !Check("Current limit = 5 A", vi, vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_CURRENT_LIMIT, 5.0));
  failed += !Check("Input on", vi, vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_INPUT_ENABLED, VI_TRUE));

  ViReal64 volts = 0, amps = 0;
  if (Check("Measure voltage", vi, vqQuobel_MeasureVoltage(vi, &volts))) {
    printf("%-30s %g V\n", "", volts);
  } else {
    ++failed;
  }
  if (Check("Measure current", vi, vqQuobel_MeasureCurrent(vi, &amps))) {
    printf("%-30s %g A\n", "", amps);
  } else {
    ++failed;
  }

  ViInt32 code = 0;
  ViChar message[256] = "";
  if (Check("Error query", vi, vqQuobel_error_query(vi, &code, message))) {
    printf("%-30s %d, %s\n", "", (int)code, message);
  } else {
    ++failed;
  }
  return failed;
}

/* Exit status: 0 when every step succeeded, 1 when any failed. */
int main(int argc, char** argv) {
  const char* resource = argc > 1 ? argv[1] : "TCPIP::192.168.1.50::5025::SOCKET";
  const char* options = argc > 1 ? "QueryInstrStatus=true" : "Simulate=true";
  ViSession vi = 0;
  printf("%-30s %s (%s)\n", "Resource:", resource, options);
  if (!Check("Initialize", 0, vqQuobel_InitWithOptions(resource, VI_TRUE, VI_TRUE, options, &vi))) return 1;

  int failed = PrintDriverAndInstrument(vi);
  failed += RunSequence(vi);
  failed += !Check("Close", vi, vqQuobel_close(vi));
  if (failed > 0) printf("%d step(s) failed\n", failed);
  return failed > 0 ? 1 : 0;
}
