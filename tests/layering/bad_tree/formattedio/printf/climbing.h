// The scanner must refuse this upward include from a nested folder.
#include "../../driver/driver.h"
