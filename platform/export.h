// Symbol visibility of the shared platform library (process-wide state lives there).
#pragma once

#define VQ_PLATFORM_API __attribute__((visibility("default")))
