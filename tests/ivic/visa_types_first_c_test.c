/* A program that includes a VISA-style type header before the driver's: the
   four shared macros arrive already defined, spelt that header's own way, and
   the driver's header keeps them without a redefinition warning (this file is
   built with warnings as errors). */
#define VI_TRUE (1)
#define VI_FALSE (0)
#define VI_NULL (0)
#define VI_SUCCESS (0L)

#include "vqQuobel.h"

#include "c_test_support.h"

void ct_visa_types_first_tests(void) {
  ViSession vi = 0;
  ct_row = 0;
  CT_CHECK_STATUS(vqQuobel_InitWithOptions("TCPIP0::127.0.0.1::5025::SOCKET", VI_FALSE, VI_TRUE, "Simulate=true", &vi),
                  VI_SUCCESS);
  CT_CHECK(vi != VI_NULL);
  if (vi != VI_NULL) CT_CHECK_STATUS(vqQuobel_close(vi), VI_SUCCESS);
}
