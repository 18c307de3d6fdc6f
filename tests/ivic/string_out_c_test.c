/* The copy-out rule of every text out-value, for every kind of size, and the
   status texts of vqQuobel_error_message. */
#include <string.h>

#include "c_test_support.h"

/* The driver prefix needs no session: "vqQuobel", 8 bytes. */
static void prefix_follows_the_rule_for_every_size(void) {
  static const struct {
    int line;
    ViInt32 size;
    int with_buffer;
    ViStatus result;
    const char* text; /* NULL: the buffer stays as it was */
  } rows[] = {
      {__LINE__, -1, 1, 0, "vqQuobel"}, {__LINE__, -100, 1, 0, "vqQuobel"}, {__LINE__, 0, 1, 9, NULL},
      {__LINE__, 1, 1, 9, ""},          {__LINE__, 5, 1, 9, "vqQu"},        {__LINE__, 8, 1, 9, "vqQuobe"},
      {__LINE__, 9, 1, 0, "vqQuobel"},  {__LINE__, 10, 1, 0, "vqQuobel"},   {__LINE__, 0, 0, 9, NULL},
      {__LINE__, 100, 0, 9, NULL},
  };
  const ViSession sessions[] = {0, 0x7FFFFFF0u};
  size_t i, s;
  for (s = 0; s < 2; ++s) {
    for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
      ViChar buffer[32];
      ct_row = rows[i].line;
      memset(buffer, '#', sizeof buffer);
      buffer[sizeof buffer - 1] = '\0';
      CT_CHECK_STATUS(vqQuobel_GetAttributeViString(sessions[s], "", VQQUOBEL_ATTR_SPECIFIC_DRIVER_PREFIX, rows[i].size,
                                                    rows[i].with_buffer ? buffer : NULL),
                      rows[i].result);
      if (rows[i].text) {
        const size_t length = strlen(rows[i].text);
        CT_CHECK_TEXT(buffer, rows[i].text);
        CT_CHECK(buffer[length + 1] == '#'); /* nothing past the terminator */
      } else {
        CT_CHECK(buffer[0] == '#');
      }
    }
  }
  ct_row = 0;
}

static void error_message_gives_status_texts(void) {
  static const struct {
    int line;
    ViStatus status;
    const char* text;
  } rows[] = {
      {__LINE__, 0, "Success."},
      {__LINE__, VQQUOBEL_ERROR_INVALID_SESSION_HANDLE, "Invalid session handle."},
      /* Shared by range checks and message 45: the range-check text stands. */
      {__LINE__, VQQUOBEL_ERROR_INVALID_VALUE, "Invalid value (%1) for method %2, parameter %3."},
      {__LINE__, VQQUOBEL_ERROR_VALUE_NOT_SUPPORTED,
       "Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for "
       "parameter %2 in method %3."},
      {__LINE__, VQQUOBEL_WARN_NSUP_SELF_TEST, "Self test is not supported by this instrument."},
      {__LINE__, VQQUOBEL_ERROR_UNMAPPED, ""},
      {__LINE__, 12345, ""},
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    ViChar message[256] = "untouched";
    ct_row = rows[i].line;
    vqQuobel_ClearError(0);
    /* Any handle will do, and no error is left anywhere. */
    CT_CHECK_STATUS(vqQuobel_error_message(0x7FFFFFF0u, rows[i].status, message), 0);
    CT_CHECK_TEXT(message, rows[i].text);
    CT_CHECK_STATUS(vqQuobel_error_message(0, rows[i].status, message), 0);
    CT_CHECK_ERROR(0, 0, "");
  }
  ct_row = 0;
  CT_CHECK_STATUS(vqQuobel_error_message(0, 0, NULL), 9);
}

void ct_string_out_tests(void) {
  prefix_follows_the_rule_for_every_size();
  error_message_gives_status_texts();
}
