// Names that only an include path of their own would reach.
#include <driver.h>
#include "io_session.h"
