/* The utility and operation functions in simulation, and the null
   out-pointers each refuses before it reaches the driver. */
#include <stdio.h>
#include <string.h>

#include "c_test_support.h"

#define NULL_POINTER VQQUOBEL_ERROR_NULL_POINTER

/* Each row gives an index into the switch below and the text its function leaves as the session
   error. The row's own source line is stored in ct_row before that row's checks run. */
static void null_out_pointers_are_refused_with_their_names(void) {
  static const struct {
    int line;
    int function;
    const char* text;
  } rows[] = {
      {__LINE__, 0, "Parameter Val is VI_NULL."},       {__LINE__, 1, "Parameter Val is VI_NULL."},
      {__LINE__, 2, "Parameter Val is VI_NULL."},       {__LINE__, 3, "Parameter Val is VI_NULL."},
      {__LINE__, 4, "Parameter Val is VI_NULL."},       {__LINE__, 5, "Parameter Val is VI_NULL."},
      {__LINE__, 6, "Parameter Val is VI_NULL."},       {__LINE__, 7, "Parameter TestResult is VI_NULL."},
      {__LINE__, 8, "Parameter ErrorCode is VI_NULL."},
  };
  /* All rows share one simulated session. CT_CHECK_ERROR takes the error, and taking it clears it,
     so each row starts with no error left over from the row before. */
  const ViSession vi = ct_open_simulated();
  /* A real buffer, so in rows 7 and 8 only the first out-pointer is null and the refusal names
     TestResult or ErrorCode rather than the message buffer. */
  ViChar text[256];
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    ViStatus status = 0;
    ct_row = rows[i].line;
    switch (rows[i].function) {
      case 0:
        status = vqQuobel_QueryMode(vi, NULL);
        break;
      case 1:
        status = vqQuobel_QueryRange(vi, NULL);
        break;
      case 2:
        status = vqQuobel_QuerySlewRate(vi, NULL);
        break;
      case 3:
        status = vqQuobel_MeasureVoltage(vi, NULL);
        break;
      case 4:
        status = vqQuobel_MeasureCurrent(vi, NULL);
        break;
      case 5:
        status = vqQuobel_QueryInputTripRegister(vi, NULL);
        break;
      case 6:
        status = vqQuobel_QueryInputStateRegister(vi, NULL);
        break;
      case 7:
        status = vqQuobel_self_test(vi, NULL, text);
        break;
      /* Index 8, the last row, lands here: error_query with a null ErrorCode. */
      default:
        status = vqQuobel_error_query(vi, NULL, text);
        break;
    }
    /* The status comes first and then the session's text. Both must match the row. */
    CT_CHECK_STATUS(status, NULL_POINTER);
    CT_CHECK_ERROR(vi, NULL_POINTER, rows[i].text);
  }
  /* Reset so that checks after the loop are not tied to the last row. */
  ct_row = 0;
  vqQuobel_close(vi);
}

/* Out-values are preset to values the simulated answers do not have (7, empty texts), so a call
   that wrote nothing fails its check. */
static void utility_answers_in_simulation(void) {
  const ViSession vi = ct_open_simulated();
  ViInt16 result = 7;
  ViInt32 code = 7;
  ViChar message[256] = "";
  ViChar driver_rev[256] = "";
  ViChar instr_rev[256] = "";
  CT_CHECK_STATUS(vqQuobel_self_test(vi, &result, message), 0);
  CT_CHECK(result == 0);
  CT_CHECK_TEXT(message, "Selftest passed");
  CT_CHECK_STATUS(vqQuobel_error_query(vi, &code, message), 0);
  CT_CHECK(code == 0);
  CT_CHECK_TEXT(message, "No error.");
  CT_CHECK_STATUS(vqQuobel_revision_query(vi, driver_rev, instr_rev), 0);
  CT_CHECK_TEXT(driver_rev, "1.0.0.0");
  CT_CHECK_TEXT(instr_rev, "Sim1.0.0.0");
  /* For reset, ResetWithDefaults and Disable only the status is checked. They have no out-values. */
  CT_CHECK_STATUS(vqQuobel_reset(vi), 0);
  CT_CHECK_STATUS(vqQuobel_ResetWithDefaults(vi), 0);
  CT_CHECK_STATUS(vqQuobel_Disable(vi), 0);
  vqQuobel_close(vi);
}

static void operation_functions_in_simulation(void) {
  static const struct {
    int line;
    int function;
    const char* method;
  } refused[] = {
      {__LINE__, 0, "ClearInterchangeWarnings"},
      {__LINE__, 1, "ResetInterchangeCheck"},
      {__LINE__, 2, "GetNextInterchangeWarning"},
  };
  const ViSession vi = ct_open_simulated();
  /* "###" plus its terminator fills all four bytes, so any write into the buffer shows up in the
     text checks. */
  ViChar text[4] = "###";
  size_t i;
  CT_CHECK_STATUS(vqQuobel_InvalidateAllAttributes(vi), 0);
  /* No coercion records: an empty text, which needs one byte. */
  CT_CHECK_STATUS(vqQuobel_GetNextCoercionRecord(vi, 0, text), 1);
  /* With a size of 0 the call writes nothing and returns 1, the size an empty text needs. */
  CT_CHECK_TEXT(text, "###");
  /* Given the whole buffer, the empty record is written over the marks, leaving "". */
  CT_CHECK_STATUS(vqQuobel_GetNextCoercionRecord(vi, sizeof text, text), 0);
  CT_CHECK_TEXT(text, "");
  /* Interchange checking is not supported: the driver's refusal and its text. */
  for (i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    char expected[160];
    ViStatus status = 0;
    ct_row = refused[i].line;
    /* Refills the marks that the empty coercion record erased, terminator included, before each
       refused call. */
    memcpy(text, "###", 4);
    switch (refused[i].function) {
      case 0:
        status = vqQuobel_ClearInterchangeWarnings(vi);
        break;
      case 1:
        status = vqQuobel_ResetInterchangeCheck(vi);
        break;
      default:
        status = vqQuobel_GetNextInterchangeWarning(vi, sizeof text, text);
        break;
    }
    CT_CHECK_STATUS(status, VQQUOBEL_ERROR_FUNCTION_NOT_SUPPORTED);
    /* GetNextInterchangeWarning is given a real buffer, yet on refusal it writes nothing into it. */
    CT_CHECK_TEXT(text, "###");
    /* The expected text is built from the row's method name. Its fixed part plus the longest name,
       GetNextInterchangeWarning, stays well under 160 bytes. */
    snprintf(expected, sizeof expected, "Quobel: Does not support this class-compliant feature: method %s.",
             refused[i].method);
    CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_FUNCTION_NOT_SUPPORTED, expected);
  }
  ct_row = 0;
  vqQuobel_close(vi);
}

/* Turning simulation off on a simulated session is refused with the driver's own text. The session
   then still reads as simulated. */
static void a_driver_refusal_carries_the_drivers_text(void) {
  const ViSession vi = ct_open_simulated();
  ViBoolean simulate = VI_FALSE;
  CT_CHECK_STATUS(vqQuobel_SetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_SIMULATE, VI_FALSE),
                  VQQUOBEL_ERROR_CANNOT_CHANGE_SIMULATION_STATE);
  CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_CANNOT_CHANGE_SIMULATION_STATE, "Quobel: The simulation state cannot be changed.");
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_SIMULATE, &simulate), 0);
  CT_CHECK(simulate == VI_TRUE);
  vqQuobel_close(vi);
}

/* Runs each group in turn. Every group opens and closes its own session. */
void ct_function_tests(void) {
  null_out_pointers_are_refused_with_their_names();
  utility_answers_in_simulation();
  operation_functions_in_simulation();
  a_driver_refusal_carries_the_drivers_text();
}
