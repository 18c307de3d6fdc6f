// The scanner must refuse this upward include, angle brackets or not.
#include <driver/driver.h>
