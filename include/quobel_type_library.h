// The published content of the driver's type library, QuobelLib 1.0, beyond
// the interfaces (quobel_interfaces.h) and the enumerations (quobel_enums.h):
// the library's own documentation, the member identifiers of IQuobel and the
// help strings.
#pragma once

#include <cstdint>

inline constexpr wchar_t kQuobelLibName[] = L"QuobelLib";
inline constexpr wchar_t kQuobelLibVersion[] = L"1.0";
inline constexpr wchar_t kQuobelLibHelpString[] = L"IVI Quobel 1.0 Type Library";
inline constexpr wchar_t kQuobelLibHelpFile[] = L"Quobel.chm";

inline constexpr wchar_t kIQuobelHelpString[] = L"IQuobel interface.";
inline constexpr wchar_t kQuobelModeEnumHelpString[] =
    L"Values for the Operating Mode parameter of the ConfigureMode method in the Quobel interface.";
inline constexpr wchar_t kQuobelActiveLevelSelectEnumHelpString[] =
    L"Values for the ActiveLevelSelect property in the Quobel interface.";
inline constexpr wchar_t kQuobelRangeEnumHelpString[] =
    L"Values for the Range parameter of the ConfigureRange method in the Quobel interface.";
// QuobelErrorCodesEnum has no help string.

// X(member, help string): the members of IQuobel that follow the six of
// IIviDriver, in interface order; a property's get and put are one member. An
// empty help string: the library gives the member none. The library holds
// ConfigureMode's help string cut at 255 characters.
#define QUOBEL_IQUOBEL_MEMBERS(X)                                                                                     \
  X(ConfigureMode,                                                                                                    \
    L"Sets the load operating mode. The input will automatically be disabled. If the new mode has two ranges, the "   \
    L"high range will be set. Both the Level A and Level B settings will be set to zero for all modes except CR, "    \
    L"when they are both set to 400 Ohms. The ")                                                                      \
  X(QueryMode, L"Returns the configured load operating mode.")                                                        \
  X(MeasureVoltage, L"Returns the measured source input voltage in Volts.")                                           \
  X(MeasureCurrent, L"Returns the measured load current in Amps.")                                                    \
  X(ConfigureSlewRate, L"Sets the slew rate for the present operating mode.")                                         \
  X(QuerySlewRate, L"Returns the configured slew rate.")                                                              \
  X(ConfigureRange,                                                                                                   \
    L"Sets the high or low range for the present load operating mode. Note that the high range is the default "       \
    L"setting.")                                                                                                      \
  X(QueryRange, L"Returns the configured load operating range.")                                                      \
  X(QueryInputTripRegister, L"Returns the 8 bit value of the Input Trip Register.")                                  \
  X(QueryInputStateRegister, L"Returns the 8 bit value of the Input State Register.")                                \
  X(InputEnabled, L"Enables or disables the load input.")                                                             \
  X(OperatingMode, L"")                                                                                               \
  X(Dropout_Voltage, L"Sets the dropout voltage level in Volts.")                                                     \
  X(SlowStartEnabled, L"Sets the slow start facility on or off.")                                                     \
  X(TransientFrequency, L"Sets the transient frequency in Hz.")                                                       \
  X(TransientDutyCycle, L"Sets the transient duty cycle in %.")                                                       \
  X(VoltageLimit, L"Sets the voltage limit in Volts. Setting to zero disables and removes any voltage limit.")        \
  X(CurrentLimit, L"Sets the current limit in Amps. Setting to zero disables and removes any current limit.")         \
  X(ActiveLevelSelect,                                                                                                \
    L"Sets the Active Level Selection to to LevelA, LevelB, Transient, External Voltage or External TTL.")           \
  X(Enable600WMode, L"Sets 600W mode on or off.")                                                                     \
  X(OperatingRange, L"")                                                                                              \
  X(LevelA, L"Sets Level A to the specified value. The units are implied by the present load operating mode.")        \
  X(LevelB, L"Sets Level B to the specified value. The units are implied by the present load operating mode.")

// The members of IQuobel by their position in the list above.
enum class QuobelMember : int32_t {
#define QUOBEL_MEMBER_POSITION(member, help) member,
  QUOBEL_IQUOBEL_MEMBERS(QUOBEL_MEMBER_POSITION)
#undef QUOBEL_MEMBER_POSITION
};

// Member identifiers count up from this one in interface order.
inline constexpr int32_t kQuobelFirstMemberId = 0x60020000;

// The member identifier (DISPID) of a member of IQuobel.
constexpr int32_t QuobelMemberId(QuobelMember member) {
  return kQuobelFirstMemberId + static_cast<int32_t>(member);
}

// The help string of a member of IQuobel; empty when it has none.
constexpr const wchar_t* QuobelMemberHelpString(QuobelMember member) {
  constexpr const wchar_t* kHelpStrings[] = {
#define QUOBEL_MEMBER_HELP(member, help) help,
      QUOBEL_IQUOBEL_MEMBERS(QUOBEL_MEMBER_HELP)
#undef QUOBEL_MEMBER_HELP
  };
  return kHelpStrings[static_cast<int32_t>(member)];
}
