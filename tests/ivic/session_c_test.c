/* Opening and closing sessions, init failures and the error of session 0,
   closed and unknown handles, and the session error. */
#include <stddef.h>
#include <string.h>

#include "c_test_support.h"

#define NULL_POINTER VQQUOBEL_ERROR_NULL_POINTER
#define INVALID_SESSION VQQUOBEL_ERROR_INVALID_SESSION_HANDLE

/* Clears the thread's error first, so the check sees only the null-pointer refusal, which leaves
   its status with an empty text. */
static void init_refuses_a_null_session_pointer(void) {
  vqQuobel_ClearError(0);
  CT_CHECK_STATUS(vqQuobel_init("TCPIP::1.2.3.4::INSTR", VI_FALSE, VI_FALSE, NULL), NULL_POINTER);
  CT_CHECK_ERROR(0, NULL_POINTER, "");
  CT_CHECK_STATUS(vqQuobel_InitWithOptions("x", VI_FALSE, VI_FALSE, "Simulate=true", NULL), NULL_POINTER);
  CT_CHECK_ERROR(0, NULL_POINTER, "");
}

static void failed_init_leaves_its_error_on_session_zero(void) {
  static const struct {
    int line;
    const char* resource;
    const char* options;
    ViStatus status;
    const char* text;
  } rows[] = {
      {__LINE__, NULL, "Simulate=true", VQQUOBEL_ERROR_INVALID_VALUE,
       "Quobel: Invalid value (0) for method Initialize, parameter ResourceName."},
      {__LINE__, "x", "Simulate=maybe", VQQUOBEL_ERROR_BAD_OPTION_VALUE,
       "Quobel: The maybe value in the option string is unknown."},
      /* Fails after the driver became initialised: the driver is closed again. */
      {__LINE__, "x", "Simulate=true, DriverSetup=Model=Nope", VQQUOBEL_ERROR_ID_QUERY_FAILED,
       "Quobel: Instrument ID query failed.\r\nUnrecognized model: Nope."},
      {__LINE__, "x", "Simulate=true, InterchangeCheck=true", VQQUOBEL_ERROR_BAD_OPTION_VALUE,
       "Quobel: The True value in the option string is unknown.\r\n"
       "Interchange checking is not supported by the driver."},
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    /* Preset to 77, so every failing row must write 0 back. */
    ViSession vi = 77;
    ct_row = rows[i].line;
    /* ID query and reset are both on, and the resource is a plain "x". The options alone decide
       each row. */
    CT_CHECK_STATUS(vqQuobel_InitWithOptions(rows[i].resource, VI_TRUE, VI_TRUE, rows[i].options, &vi), rows[i].status);
    CT_CHECK(vi == 0);
    CT_CHECK_ERROR(0, rows[i].status, rows[i].text);
    /* Taking the error cleared it. */
    CT_CHECK_ERROR(0, 0, "");
  }
  ct_row = 0;
}

/* Matches the callback shape ct_run_on_thread takes. The init fails on a bad option value, leaving
   that error on the other thread's session 0. */
static void fail_an_init(void* unused) {
  ViSession vi = 0;
  (void)unused;
  vqQuobel_InitWithOptions("x", VI_FALSE, VI_FALSE, "Simulate=maybe", &vi);
}

static void errors_of_session_zero_belong_to_their_thread(void) {
  vqQuobel_ClearError(0);
  ct_run_on_thread(fail_an_init, NULL);
  /* The other thread's failure is not seen here, since session 0's error belongs to each thread. */
  CT_CHECK_ERROR(0, 0, "");
}

static void sessions_open_and_close_once(void) {
  /* Two sessions open together must get distinct, nonzero handles. A fresh session has no error. */
  const ViSession first = ct_open_simulated();
  const ViSession second = ct_open_simulated();
  CT_CHECK(first != 0 && second != 0 && first != second);
  CT_CHECK_ERROR(first, 0, "");
  CT_CHECK_STATUS(vqQuobel_close(first), 0);
  CT_CHECK_STATUS(vqQuobel_close(first), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_close(second), 0);
  /* A handle is never given out again. */
  {
    const ViSession third = ct_open_simulated();
    CT_CHECK(third != first && third != second);
    CT_CHECK_STATUS(vqQuobel_close(third), 0);
  }
}

/* Every function that needs a session, on a handle that names none: the
   session library's status comes back unchanged and no out-value moves. */
static void handles_without_session_are_refused(ViSession vi) {
  /* Out-values are preset to 3 and texts to "untouched", so any write by a refused call shows up
     in the checks at the end. */
  ViBoolean flag = 3;
  ViInt32 number = 3;
  ViInt16 small = 3;
  ViReal64 real = 3.0;
  ViStatus status = 3;
  ViChar text[256] = "untouched";
  ViChar other[256] = "untouched";
  CT_CHECK_STATUS(vqQuobel_close(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_reset(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ResetWithDefaults(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_Disable(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_InvalidateAllAttributes(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ClearInterchangeWarnings(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ResetInterchangeCheck(vi), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_GetNextInterchangeWarning(vi, 256, text), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_GetNextCoercionRecord(vi, 256, text), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_self_test(vi, &small, text), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_error_query(vi, &number, text), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_revision_query(vi, text, other), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_POWER), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ConfigureRange(vi, VQQUOBEL_VAL_RANGE_LOW), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_ConfigureSlewRate(vi, 1.0), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_QueryMode(vi, &number), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_MeasureVoltage(vi, &real), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_QueryInputTripRegister(vi, &small), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViBoolean(vi, "", VQQUOBEL_ATTR_CACHE, &flag), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_LEVEL_A, &real), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_GetAttributeViString(vi, "", VQQUOBEL_ATTR_LOGICAL_NAME, 256, text), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_SetAttributeViInt32(vi, "", VQQUOBEL_ATTR_OPERATING_MODE, 1), INVALID_SESSION);
  CT_CHECK_STATUS(vqQuobel_LockSession(vi, &flag), INVALID_SESSION);
  /* UnlockSession is given a null flag pointer and still answers the invalid-handle status. */
  CT_CHECK_STATUS(vqQuobel_UnlockSession(vi, NULL), INVALID_SESSION);
  CT_CHECK(flag == 3 && number == 3 && small == 3 && real == 3.0);
  CT_CHECK_TEXT(text, "untouched");
  CT_CHECK_TEXT(other, "untouched");
  /* Session 0 has an error of its own: the thread's. */
  if (vi != 0) {
    /* Skipped for 0, because GetError and ClearError on session 0 act on the thread's error
       instead of refusing. */
    CT_CHECK_STATUS(vqQuobel_GetError(vi, &status, 256, text), INVALID_SESSION);
    CT_CHECK_STATUS(vqQuobel_ClearError(vi), INVALID_SESSION);
  }
}

/* Checks three kinds of handle: one closed, one never given out, and 0. */
static void closed_unknown_and_zero_handles_are_refused(void) {
  const ViSession closed = ct_open_simulated();
  vqQuobel_close(closed);
  handles_without_session_are_refused(closed);
  handles_without_session_are_refused(0x7FFFFFF0u);
  handles_without_session_are_refused(0);
}

static void get_error_returns_then_clears_and_clear_error_empties(void) {
  const ViSession vi = ct_open_simulated();
  ViStatus status = 0;
  ViChar text[8] = "";
  /* Writing the read-only logical name fails and leaves an error on the session. */
  CT_CHECK_STATUS(vqQuobel_SetAttributeViString(vi, "", VQQUOBEL_ATTR_LOGICAL_NAME, "x"),
                  VQQUOBEL_ERROR_ATTR_NOT_WRITABLE);
  /* Asking for the size, or reading a part, leaves the error for the next call. */
  CT_CHECK_STATUS(vqQuobel_GetError(vi, &status, 0, NULL), 24);
  CT_CHECK_STATUS(status, VQQUOBEL_ERROR_ATTR_NOT_WRITABLE);
  CT_CHECK_STATUS(vqQuobel_GetError(vi, &status, sizeof text, text), 24);
  CT_CHECK_TEXT(text, "Attribu");
  CT_CHECK_ERROR(vi, VQQUOBEL_ERROR_ATTR_NOT_WRITABLE, "Attribute is read-only.");
  CT_CHECK_ERROR(vi, 0, "");

  CT_CHECK_STATUS(vqQuobel_SetAttributeViString(vi, "", VQQUOBEL_ATTR_LOGICAL_NAME, "x"),
                  VQQUOBEL_ERROR_ATTR_NOT_WRITABLE);
  /* Clearing without delivering the error leaves nothing for the next read. */
  CT_CHECK_STATUS(vqQuobel_ClearError(vi), 0);
  CT_CHECK_ERROR(vi, 0, "");
  vqQuobel_close(vi);
}

/* Runs the session groups in order, each starting from a cleared or fresh error. */
void ct_session_tests(void) {
  init_refuses_a_null_session_pointer();
  failed_init_leaves_its_error_on_session_zero();
  errors_of_session_zero_belong_to_their_thread();
  sessions_open_and_close_once();
  closed_unknown_and_zero_handles_are_refused();
  get_error_returns_then_clears_and_clear_error_empties();
}
