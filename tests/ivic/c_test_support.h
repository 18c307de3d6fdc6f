/* A small check harness for the C tests of the driver's C interface, and the
   helpers they share. A check that fails prints its place (and the line of
   the table row in progress) and counts; the program fails when any did. */
#ifndef IVIC_C_TEST_SUPPORT_H
#define IVIC_C_TEST_SUPPORT_H

#include "vqQuobel.h"

extern int ct_failures;
/* The source line of the table row being checked; 0 outside tables. */
extern int ct_row;

void ct_fail(const char* file, int line, const char* what);
void ct_check_status(ViStatus got, ViStatus want, const char* expr, const char* file, int line);
void ct_check_text(const char* got, const char* want, const char* expr, const char* file, int line);
/* Takes the error of vi with vqQuobel_GetError and checks status and text. */
void ct_check_error(ViSession vi, ViStatus status, const char* text, const char* file, int line);

#define CT_CHECK(cond)                               \
  do {                                               \
    if (!(cond)) ct_fail(__FILE__, __LINE__, #cond); \
  } while (0)
#define CT_CHECK_STATUS(expr, want) ct_check_status((expr), (want), #expr, __FILE__, __LINE__)
#define CT_CHECK_TEXT(got, want) ct_check_text((got), (want), #got, __FILE__, __LINE__)
#define CT_CHECK_ERROR(vi, status, text) ct_check_error((vi), (status), (text), __FILE__, __LINE__)

/* A simulated session on a socket resource; 0 (and a failed check) when the
   init fails. */
ViSession ct_open_simulated(void);

/* Runs fn(arg) on a new thread and waits for it. */
void ct_run_on_thread(void (*fn)(void*), void* arg);

/* Starts fn(arg) on a new thread; ct_join waits for it. */
typedef struct ct_thread ct_thread;
ct_thread* ct_start(void (*fn)(void*), void* arg);
void ct_join(ct_thread* thread);
/* Gives other threads time to run into a lock. */
void ct_pause(void);

/* The test groups, each a function that runs its tests. */
void ct_session_tests(void);
void ct_threads_tests(void);
void ct_attribute_tests(void);
void ct_string_out_tests(void);
void ct_function_tests(void);
void ct_model_tests(void);
void ct_trace_refusal_tests(void);
void ct_visa_types_first_tests(void);

#endif
