/* The model enumerations of the Quobel driver, shared by the COM interface,
   the command tables and the C API (where they travel as 32-bit integers). */
#ifndef QUOBEL_ENUMS_H
#define QUOBEL_ENUMS_H

typedef enum QuobelModeEnum {
  QuobelModeConstantCurrent = 0,
  QuobelModeConstantPower = 1,
  QuobelModeConstantResistance = 2,
  QuobelModeConstantConductance = 3,
  QuobelModeConstantVoltage = 4
} QuobelModeEnum;

typedef enum QuobelRangeEnum {
  QuobelRangeHigh = 0,
  QuobelRangeLow = 1
} QuobelRangeEnum;

typedef enum QuobelActiveLevelSelectEnum {
  QuobelActiveLevelSelectLevelA = 0,
  QuobelActiveLevelSelectLevelB = 1,
  QuobelActiveLevelSelectTransient = 2,
  QuobelActiveLevelSelectExternalVoltage = 3,
  QuobelActiveLevelSelectExternalTTL = 4
} QuobelActiveLevelSelectEnum;

#endif
