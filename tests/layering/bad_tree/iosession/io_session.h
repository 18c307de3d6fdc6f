#pragma once
// A folder that builds no library: nothing can link what this uses.
#include "contracts/contract.h"
