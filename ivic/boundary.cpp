/*
 * Turns an HRESULT caught at a C export into a status stored on vi; if storing throws, the status
 * is still returned.
 */
#include "ivic/boundary.h"

#include "ivic/ivic_tables.h"

ViStatus IviC_FailQuietly(ViSession vi, HRESULT thrown) noexcept {
  ViStatus status = thrown == E_OUTOFMEMORY ? VQQUOBEL_ERROR_OUT_OF_MEMORY : VQQUOBEL_ERROR_CANNOT_RECOVER;
  try {
    const auto& map = IviCTables().status_of_hresult;
    if (const auto found = map.find(thrown); found != map.end()) status = found->second;
    return IviC_SetErrorFromStatus(vi, status);
  } catch (...) {
    return status;
  }
}
