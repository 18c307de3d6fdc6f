#include "ivic/boundary.h"

ViStatus IviC_FailQuietly(ViSession vi, ViStatus status) noexcept {
  try {
    return IviC_SetErrorFromStatus(vi, status);
  } catch (...) {
    return status;
  }
}
