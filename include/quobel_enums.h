/* The enumerations of the Quobel driver's type library. The model
   enumerations are shared by the COM interface, the command tables and the C
   API (where they travel as 32-bit integers). */
#ifndef QUOBEL_ENUMS_H
#define QUOBEL_ENUMS_H

/* In C++ every 32-bit value is a valid value of these types: callers may pass
   values outside the lists, which the driver then refuses. */
#ifdef __cplusplus
#define QUOBEL_ENUM_BASE : int
#else
#define QUOBEL_ENUM_BASE
#endif

typedef enum QuobelModeEnum QUOBEL_ENUM_BASE {
  QuobelModeConstantCurrent = 0,
  QuobelModeConstantPower = 1,
  QuobelModeConstantResistance = 2,
  QuobelModeConstantConductance = 3,
  QuobelModeConstantVoltage = 4
} QuobelModeEnum;

typedef enum QuobelRangeEnum QUOBEL_ENUM_BASE {
  QuobelRangeHigh = 0,
  QuobelRangeLow = 1
} QuobelRangeEnum;

typedef enum QuobelActiveLevelSelectEnum QUOBEL_ENUM_BASE {
  QuobelActiveLevelSelectLevelA = 0,
  QuobelActiveLevelSelectLevelB = 1,
  QuobelActiveLevelSelectTransient = 2,
  QuobelActiveLevelSelectExternalVoltage = 3,
  QuobelActiveLevelSelectExternalTTL = 4
} QuobelActiveLevelSelectEnum;

/* The HRESULTs of the driver's I/O, time-out, model and invalid-value errors,
   as the type library publishes them (negative as 32-bit integers). */
typedef enum QuobelErrorCodesEnum QUOBEL_ENUM_BASE {
  E_Quobel_IO_GENERAL = (int)0x80044214,
  E_Quobel_IO_TIMEOUT = (int)0x80044215,
  E_Quobel_MODEL_NOT_SUPPORTED = (int)0x80044216,
  ERROR_INVALID_VALUE = (int)0x80044001
} QuobelErrorCodesEnum;

#endif
