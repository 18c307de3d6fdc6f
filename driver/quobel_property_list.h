// The one list of the IQuobel properties, in the order of their rows in the
// property table, of their COM methods and of QuobelProperty. The enum, the
// interface faces, the hook declarations, the plain hooks and the method rows
// all expand it.
//
// X(Name, ValueType, Hooks, ...): Hooks is Plain when the hooks only query
// with the row's reply format and write the row's command, Own when the model
// writes them itself. The trailing arguments are passed on to X unchanged.
#pragma once

#define QUOBEL_PROPERTIES(X, ...)                               \
  X(InputEnabled, VARIANT_BOOL, Own, __VA_ARGS__)               \
  X(OperatingMode, QuobelModeEnum, Plain, __VA_ARGS__)          \
  X(Dropout_Voltage, double, Plain, __VA_ARGS__)                \
  X(SlowStartEnabled, VARIANT_BOOL, Plain, __VA_ARGS__)         \
  X(TransientFrequency, double, Plain, __VA_ARGS__)             \
  X(TransientDutyCycle, double, Plain, __VA_ARGS__)             \
  X(VoltageLimit, double, Plain, __VA_ARGS__)                   \
  X(CurrentLimit, double, Plain, __VA_ARGS__)                   \
  X(ActiveLevelSelect, QuobelActiveLevelSelectEnum, Plain, __VA_ARGS__) \
  X(Enable600WMode, VARIANT_BOOL, Plain, __VA_ARGS__)           \
  X(OperatingRange, QuobelRangeEnum, Own, __VA_ARGS__)          \
  X(LevelA, double, Own, __VA_ARGS__)                           \
  X(LevelB, double, Own, __VA_ARGS__)
