// The entries of the attribute map. Each row names the identifier, the C
// value type, the interface fetcher and the COM property; the access follows
// from the property's getter and setter. The row's C type, not the COM type,
// decides the conversion (ivic/c_values.h).
#include <type_traits>

#include "ivic/attribute_map.h"
#include "ivic/com_calls.h"
#include "ivic/session_bridge.h"

namespace {

// Recovers the COM property type T from a getter member pointer of the form HRESULT (Face::*)(T*).
// Only that shape is specialized, so a Get of any other shape does not compile.
template <class Member>
struct PropertyOf;
template <class Face, class T>
struct PropertyOf<HRESULT (Face::*)(T*)> {
  using Com = T;
};

template <class Fetch>
struct FaceOf;
template <class I>
struct FaceOf<ViStatus (*)(ViSession, ComPtr<I>*)> {
  using Face = I;
};

template <auto Get>
using ComOf = typename PropertyOf<decltype(Get)>::Com;
template <auto Fetch>
using FaceFor = typename FaceOf<decltype(Fetch)>::Face;

// This is the getter stored in an entry. It refuses a null out pointer through IviC_NullParameter,
// naming AttributeValue, before any interface is fetched. The repeated-capability argument is
// ignored.
template <class C, auto Fetch, auto Get>
ViStatus GetValue(ViSession vi, ViConstString, C* value) {
  if (!value) return IviC_NullParameter(vi, L"AttributeValue");
  return IviC_CallGetValue<ComOf<Get>, FaceFor<Fetch>>(vi, Fetch, Get, value);
}

// The C value is converted to the getter's COM type, so Get and Put must use one property type.
template <class C, auto Fetch, auto Get, auto Put>
ViStatus SetValue(ViSession vi, ViConstString, C value) {
  return IviC_CallMember<FaceFor<Fetch>>(vi, Fetch, Put, ToComValue<ComOf<Get>>(value));
}

// Buffer size and buffer pass unchanged to IviC_CallGetText, which fetches the interface and calls
// Get.
template <auto Fetch, auto Get>
ViStatus GetText(ViSession vi, ViConstString, ViInt32 size, ViChar* buffer) {
  return IviC_CallGetText<FaceFor<Fetch>>(vi, Fetch, Get, size, buffer);
}

// Ignores the session and the repeated capability, and copies a fixed text into the caller's
// buffer.
ViStatus GetPrefix(ViSession, ViConstString, ViInt32 size, ViChar* buffer) {
  return CopyTextToBuffer(L"vqQuobel", buffer, size);
}

// Erases the function's type so entries of every value type share one slot type. GetGetter and
// GetSetter cast it back by the entry's type code, so that code must match the shape stored here.
template <class F>
AnyAttrFunction Any(F function) {
  return reinterpret_cast<AnyAttrFunction>(function);
}

// A value attribute of C type C; read-only when Put is null.
template <class C, auto Fetch, auto Get, auto Put = nullptr>
CIviCAttributeEntry Value() {
  // A row whose C type cannot cross to the property's COM type fails to build.
  static_assert(CrossesToCom<C, ComOf<Get>>, "the row's C type does not fit the property");
  typename AttrValue<C>::Getter getter = &GetValue<C, Fetch, Get>;
  typename AttrValue<C>::Setter setter = nullptr;
  // Put defaults to nullptr, of type std::nullptr_t; only then does the setter stay null, and a
  // set then fails as not writable.
  if constexpr (!std::is_null_pointer_v<decltype(Put)>) setter = &SetValue<C, Fetch, Get, Put>;
  return {AttrValue<C>::kCode, Any(getter), setter ? Any(setter) : nullptr};
}

// A read-only text attribute.
template <auto Fetch, auto Get>
CIviCAttributeEntry Text() {
  // The setter slot is always null, so every text attribute built here is read-only.
  typename AttrValue<ViConstString>::Getter getter = &GetText<Fetch, Get>;
  return {kAttrTypeViString, Any(getter), nullptr};
}

// The row's fetcher chooses the interface that is fetched; FaceFor derives the interface type from
// it.
constexpr auto kOperation = &IviC_GetDriverOperation;
constexpr auto kIdentity = &IviC_GetDriverIdentity;
constexpr auto kAnyIdentity = &IviC_GetDriverIdentityAnySession;
constexpr auto kModel = &IviC_GetQuobelInterface;
using Op = IIviDriverOperation;
using Id = IIviDriverIdentity;

}  // namespace

// Replaces entries_ with one entry per identifier; if a key repeats, the initializer list keeps
// its first row. The driver-prefix row is built by hand because its getter fetches no interface.
// Rows without a Put, such as the specification versions, are read-only.
void CIviCAttributeMap::Initialize() {
  entries_ = {
      {VQQUOBEL_ATTR_RANGE_CHECK, Value<ViBoolean, kOperation, &Op::get_RangeCheck, &Op::put_RangeCheck>()},
      {VQQUOBEL_ATTR_QUERY_INSTRUMENT_STATUS,
       Value<ViBoolean, kOperation, &Op::get_QueryInstrumentStatus, &Op::put_QueryInstrumentStatus>()},
      {VQQUOBEL_ATTR_CACHE, Value<ViBoolean, kOperation, &Op::get_Cache, &Op::put_Cache>()},
      {VQQUOBEL_ATTR_SIMULATE, Value<ViBoolean, kOperation, &Op::get_Simulate, &Op::put_Simulate>()},
      {VQQUOBEL_ATTR_RECORD_COERCIONS,
       Value<ViBoolean, kOperation, &Op::get_RecordCoercions, &Op::put_RecordCoercions>()},
      {VQQUOBEL_ATTR_DRIVER_SETUP, Text<kOperation, &Op::get_DriverSetup>()},
      {VQQUOBEL_ATTR_INTERCHANGE_CHECK,
       Value<ViBoolean, kOperation, &Op::get_InterchangeCheck, &Op::put_InterchangeCheck>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_PREFIX,
       {kAttrTypeViString, Any(static_cast<AttrValue<ViConstString>::Getter>(&GetPrefix)), nullptr}},
      {VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR, Text<kOperation, &Op::get_IoResourceDescriptor>()},
      {VQQUOBEL_ATTR_LOGICAL_NAME, Text<kOperation, &Op::get_LogicalName>()},
      {VQQUOBEL_ATTR_SUPPORTED_INSTRUMENT_MODELS, Text<kAnyIdentity, &Id::get_SupportedInstrumentModels>()},
      {VQQUOBEL_ATTR_GROUP_CAPABILITIES, Text<kAnyIdentity, &Id::get_GroupCapabilities>()},
      {VQQUOBEL_ATTR_INSTRUMENT_FIRMWARE_REVISION, Text<kIdentity, &Id::get_InstrumentFirmwareRevision>()},
      {VQQUOBEL_ATTR_INSTRUMENT_MANUFACTURER, Text<kIdentity, &Id::get_InstrumentManufacturer>()},
      {VQQUOBEL_ATTR_INSTRUMENT_MODEL, Text<kIdentity, &Id::get_InstrumentModel>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_VENDOR, Text<kAnyIdentity, &Id::get_Vendor>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_DESCRIPTION, Text<kAnyIdentity, &Id::get_Description>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION,
       Value<ViInt32, kAnyIdentity, &Id::get_SpecificationMajorVersion>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MINOR_VERSION,
       Value<ViInt32, kAnyIdentity, &Id::get_SpecificationMinorVersion>()},
      {VQQUOBEL_ATTR_SPECIFIC_DRIVER_REVISION, Text<kAnyIdentity, &Id::get_Revision>()},
      {VQQUOBEL_ATTR_INPUT_ENABLED, Value<ViBoolean, kModel, &IQuobel::get_InputEnabled, &IQuobel::put_InputEnabled>()},
      {VQQUOBEL_ATTR_OPERATING_MODE,
       Value<ViInt32, kModel, &IQuobel::get_OperatingMode, &IQuobel::put_OperatingMode>()},
      {VQQUOBEL_ATTR_DROPOUT_VOLTAGE,
       Value<ViReal64, kModel, &IQuobel::get_Dropout_Voltage, &IQuobel::put_Dropout_Voltage>()},
      {VQQUOBEL_ATTR_SLOW_START_ENABLED,
       Value<ViBoolean, kModel, &IQuobel::get_SlowStartEnabled, &IQuobel::put_SlowStartEnabled>()},
      {VQQUOBEL_ATTR_TRANSIENT_FREQUENCY,
       Value<ViReal64, kModel, &IQuobel::get_TransientFrequency, &IQuobel::put_TransientFrequency>()},
      {VQQUOBEL_ATTR_TRANSIENT_DUTY_CYCLE,
       Value<ViReal64, kModel, &IQuobel::get_TransientDutyCycle, &IQuobel::put_TransientDutyCycle>()},
      {VQQUOBEL_ATTR_VOLTAGE_LIMIT, Value<ViReal64, kModel, &IQuobel::get_VoltageLimit, &IQuobel::put_VoltageLimit>()},
      {VQQUOBEL_ATTR_CURRENT_LIMIT, Value<ViReal64, kModel, &IQuobel::get_CurrentLimit, &IQuobel::put_CurrentLimit>()},
      {VQQUOBEL_ATTR_ACTIVE_LEVEL_SELECT,
       Value<ViInt32, kModel, &IQuobel::get_ActiveLevelSelect, &IQuobel::put_ActiveLevelSelect>()},
      {VQQUOBEL_ATTR_ENABLE_600W_MODE,
       Value<ViBoolean, kModel, &IQuobel::get_Enable600WMode, &IQuobel::put_Enable600WMode>()},
      {VQQUOBEL_ATTR_OPERATING_RANGE,
       Value<ViInt32, kModel, &IQuobel::get_OperatingRange, &IQuobel::put_OperatingRange>()},
      {VQQUOBEL_ATTR_LEVEL_A, Value<ViReal64, kModel, &IQuobel::get_LevelA, &IQuobel::put_LevelA>()},
      {VQQUOBEL_ATTR_LEVEL_B, Value<ViReal64, kModel, &IQuobel::get_LevelB, &IQuobel::put_LevelB>()},
  };
}
