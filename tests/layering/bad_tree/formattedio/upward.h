// The scanner must refuse this upward include.
#include "driver/driver.h"
