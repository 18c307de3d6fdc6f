#pragma once
// A header of the driver that uses the session: the driver links it PUBLIC.
#include "iosession/io_session.h"
