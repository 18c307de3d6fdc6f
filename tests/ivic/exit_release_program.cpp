// A driver kept in static storage reports and reads the error of session 0
// (the calling thread's) from its destructor, after main has returned and the
// exit handlers have ended the main thread's thread-local storage. Run by
// ctest under AddressSanitizer, the program must end with 0 and without a
// report.
#include <cstdlib>

#include "ivicshared/ivi_session.h"

namespace {

struct CStaticDriver {
  ~CStaticDriver() {
    IviSession_SetError(0, -1, "reported during exit");
    int32_t status = 0;
    char text[64] = "";
    IviSession_GetError(0, sizeof text, &status, text);
    IviSession_ClearError(0);
  }
};
CStaticDriver g_driver;

}  // namespace

int main() {
  // The thread's error exists before main returns.
  if (IviSession_SetError(0, -2, "reported during main") != 0) return 2;
  return 0;
}
