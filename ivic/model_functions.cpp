// The C functions of the model interface IQuobel. Enumeration values travel
// as their 32-bit integers.
#include "ivic/boundary.h"
#include "ivic/com_calls.h"
#include "ivic/session_bridge.h"
#include "vqQuobel.h"

namespace {

// A query with one out-value: a null Val is refused before anything else.
template <class Com, class C>
ViStatus QueryValue(ViSession vi, HRESULT (IQuobel::*member)(Com*), C* val) {
  // Refused inside the session call but before any fetch, so the driver is never reached and the
  // session's error reads "Parameter Val is VI_NULL.".
  if (!val) return IviC_NullParameter(vi, L"Val");
  // Com is deduced from the member's out-parameter and C from val, and CrossesToCom rejects a
  // mismatched pair when it compiles, so a SHORT register cannot be read into a ViInt32.
  return IviC_CallGetValue<Com>(vi, &IviC_GetQuobelInterface, member, val);
}

// There is no null check, since the value arrives by copy; it is converted to the member's
// parameter type first, so a ViInt32 mode becomes the 32-bit enumeration unchanged.
template <class Com, class C>
ViStatus Configure(ViSession vi, HRESULT (IQuobel::*member)(Com), C value) {
  return IviC_CallMember(vi, &IviC_GetQuobelInterface, member, ToComValue<Com>(value));
}

}  // namespace

extern "C" {

ViStatus vqQuobel_ConfigureMode(ViSession Vi, ViInt32 Mode) {
  return IviCSessionCall(Vi, [&] { return Configure(Vi, &IQuobel::ConfigureMode, Mode); });
}

ViStatus vqQuobel_ConfigureRange(ViSession Vi, ViInt32 Range) {
  return IviCSessionCall(Vi, [&] { return Configure(Vi, &IQuobel::ConfigureRange, Range); });
}

ViStatus vqQuobel_ConfigureSlewRate(ViSession Vi, ViReal64 SlewRate) {
  return IviCSessionCall(Vi, [&] { return Configure(Vi, &IQuobel::ConfigureSlewRate, SlewRate); });
}

#define IVIC_QUERY(Function, Member, CType)                                            \
  ViStatus Function(ViSession Vi, CType* Val) {                                        \
    return IviCSessionCall(Vi, [&] { return QueryValue(Vi, &IQuobel::Member, Val); }); \
  }
// The register queries take ViInt16, which pairs only with SHORT, so a register holding 5 comes
// back as 5 rather than collapsing to VI_TRUE.
IVIC_QUERY(vqQuobel_QueryMode, QueryMode, ViInt32)
IVIC_QUERY(vqQuobel_QueryRange, QueryRange, ViInt32)
IVIC_QUERY(vqQuobel_QuerySlewRate, QuerySlewRate, ViReal64)
IVIC_QUERY(vqQuobel_MeasureVoltage, MeasureVoltage, ViReal64)
IVIC_QUERY(vqQuobel_MeasureCurrent, MeasureCurrent, ViReal64)
IVIC_QUERY(vqQuobel_QueryInputTripRegister, QueryInputTripRegister, ViInt16)
IVIC_QUERY(vqQuobel_QueryInputStateRegister, QueryInputStateRegister, ViInt16)
#undef IVIC_QUERY

}  // extern "C"
