/* The model enumerations of the Quobel driver, shared by the COM interface,
   the command tables and the C API (where they travel as 32-bit integers). */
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

#endif
