// One row per COM method of the class: the interface that declares it, its COM
// name, and whether it answers before Initialize. The method ids, the
// descriptors and the entry frames all come from this one list.
#pragma once

#include "contracts/call_context.h"

// X(interface, method, needs_initialization)
#define QUOBEL_COM_METHODS(X)                                        \
  X(IIviDriver, Initialize, false)                                   \
  X(IIviDriver, Close, true)                                         \
  X(IIviDriver, get_DriverOperation, false)                          \
  X(IIviDriver, get_Identity, false)                                 \
  X(IIviDriver, get_Utility, false)                                  \
  X(IIviDriver, get_Initialized, false)                              \
  X(IIviDriverOperation, get_LogicalName, true)                      \
  X(IIviDriverOperation, get_IoResourceDescriptor, true)             \
  X(IIviDriverOperation, get_Cache, true)                            \
  X(IIviDriverOperation, put_Cache, true)                            \
  X(IIviDriverOperation, get_InterchangeCheck, true)                 \
  X(IIviDriverOperation, put_InterchangeCheck, true)                 \
  X(IIviDriverOperation, get_QueryInstrumentStatus, true)            \
  X(IIviDriverOperation, put_QueryInstrumentStatus, true)            \
  X(IIviDriverOperation, get_RangeCheck, true)                       \
  X(IIviDriverOperation, put_RangeCheck, true)                       \
  X(IIviDriverOperation, get_RecordCoercions, true)                  \
  X(IIviDriverOperation, put_RecordCoercions, true)                  \
  X(IIviDriverOperation, get_Simulate, true)                         \
  X(IIviDriverOperation, put_Simulate, true)                         \
  X(IIviDriverOperation, get_DriverSetup, true)                      \
  X(IIviDriverOperation, InvalidateAllAttributes, true)              \
  X(IIviDriverOperation, ClearInterchangeWarnings, true)             \
  X(IIviDriverOperation, GetNextInterchangeWarning, true)            \
  X(IIviDriverOperation, ResetInterchangeCheck, true)                \
  X(IIviDriverOperation, GetNextCoercionRecord, true)                \
  X(IIviComponentIdentity, get_Description, false)                   \
  X(IIviComponentIdentity, get_Revision, false)                      \
  X(IIviComponentIdentity, get_Vendor, false)                        \
  X(IIviDriverIdentity, get_Identifier, false)                       \
  X(IIviDriverIdentity, get_GroupCapabilities, true)                 \
  X(IIviDriverIdentity, get_InstrumentFirmwareRevision, true)        \
  X(IIviDriverIdentity, get_InstrumentManufacturer, true)            \
  X(IIviDriverIdentity, get_InstrumentModel, true)                   \
  X(IIviDriverIdentity, get_SpecificationMajorVersion, false)        \
  X(IIviDriverIdentity, get_SpecificationMinorVersion, false)        \
  X(IIviDriverIdentity, get_SupportedInstrumentModels, false)        \
  X(IIviDriverUtility, Disable, true)                                \
  X(IIviDriverUtility, ErrorQuery, true)                             \
  X(IIviDriverUtility, LockObject, true)                             \
  X(IIviDriverUtility, Reset, true)                                  \
  X(IIviDriverUtility, ResetWithDefaults, true)                      \
  X(IIviDriverUtility, SelfTest, true)                               \
  X(IIviDriverUtility, UnlockObject, true)                           \
  X(IQuobel, ConfigureMode, true)                                    \
  X(IQuobel, QueryMode, true)                                        \
  X(IQuobel, MeasureVoltage, true)                                   \
  X(IQuobel, MeasureCurrent, true)                                   \
  X(IQuobel, ConfigureSlewRate, true)                                \
  X(IQuobel, QuerySlewRate, true)                                    \
  X(IQuobel, ConfigureRange, true)                                   \
  X(IQuobel, QueryRange, true)                                       \
  X(IQuobel, QueryInputTripRegister, true)                           \
  X(IQuobel, QueryInputStateRegister, true)                          \
  X(IQuobel, get_InputEnabled, true)                                 \
  X(IQuobel, put_InputEnabled, true)                                 \
  X(IQuobel, get_OperatingMode, true)                                \
  X(IQuobel, put_OperatingMode, true)                                \
  X(IQuobel, get_Dropout_Voltage, true)                              \
  X(IQuobel, put_Dropout_Voltage, true)                              \
  X(IQuobel, get_SlowStartEnabled, true)                             \
  X(IQuobel, put_SlowStartEnabled, true)                             \
  X(IQuobel, get_TransientFrequency, true)                           \
  X(IQuobel, put_TransientFrequency, true)                           \
  X(IQuobel, get_TransientDutyCycle, true)                           \
  X(IQuobel, put_TransientDutyCycle, true)                           \
  X(IQuobel, get_VoltageLimit, true)                                 \
  X(IQuobel, put_VoltageLimit, true)                                 \
  X(IQuobel, get_CurrentLimit, true)                                 \
  X(IQuobel, put_CurrentLimit, true)                                 \
  X(IQuobel, get_ActiveLevelSelect, true)                            \
  X(IQuobel, put_ActiveLevelSelect, true)                            \
  X(IQuobel, get_Enable600WMode, true)                               \
  X(IQuobel, put_Enable600WMode, true)                               \
  X(IQuobel, get_OperatingRange, true)                               \
  X(IQuobel, put_OperatingRange, true)                               \
  X(IQuobel, get_LevelA, true)                                       \
  X(IQuobel, put_LevelA, true)                                       \
  X(IQuobel, get_LevelB, true)                                       \
  X(IQuobel, put_LevelB, true)

enum class MethodId : int {
#define QUOBEL_METHOD_ID(iface, method, init) iface##_##method,
  QUOBEL_COM_METHODS(QUOBEL_METHOD_ID)
#undef QUOBEL_METHOD_ID
      kCount
};

inline constexpr int kMethodCount = static_cast<int>(MethodId::kCount);

// The descriptor of a method, built once per process on first use (all
// descriptors together, safely against concurrent first calls).
const CMethodDescriptor& Descriptor(MethodId id);

// Whether the method refuses to run before Initialize.
bool NeedsInitialization(MethodId id);
