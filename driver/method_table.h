// One row per COM method of the class: the interface that declares it, its COM
// name, whether it answers before Initialize, and the type that the interface
// declares for its 16-bit parameters. The method ids, the descriptors and the
// entry frames all come from this one list.
#pragma once

#include <cstddef>

#include "contracts/call_context.h"
#include "driver/int16_meaning.h"
#include "driver/quobel_method_list.h"
#include "driver/quobel_property_list.h"

// The get and put rows of each property of the list, for the method list: the
// property's value type declares what a 16-bit value of it means.
#define QUOBEL_PROPERTY_METHOD_ROWS(Name, Type, Hooks, X) \
  X(IQuobel, get_##Name, true, Type) X(IQuobel, put_##Name, true, Type)

// The row of each model method of the list: the type of its parameter, as the
// interface declares it, declares what a 16-bit value of it means.
#define QUOBEL_MODEL_METHOD_ROWS(Name, Direction, Type, Parameter, Hooks, X) X(IQuobel, Name, true, Type)

// X(interface, method, needs_initialization, int16): int16 spells the type of
// the method's 16-bit parameters as the interface declares it, VARIANT_BOOL or
// SHORT; any other spelling (none, or the value type a list row passes) means
// the method has none (int16_meaning.h). method_table.cpp checks it against
// the signature.
#define QUOBEL_COM_METHODS(X)                                             \
  X(IIviDriver, Initialize, false, VARIANT_BOOL)                          \
  X(IIviDriver, Close, true, none)                                        \
  X(IIviDriver, get_DriverOperation, false, none)                         \
  X(IIviDriver, get_Identity, false, none)                                \
  X(IIviDriver, get_Utility, false, none)                                 \
  X(IIviDriver, get_Initialized, false, VARIANT_BOOL)                     \
  X(IIviDriverOperation, get_LogicalName, true, none)                     \
  X(IIviDriverOperation, get_IoResourceDescriptor, true, none)            \
  X(IIviDriverOperation, get_Cache, true, VARIANT_BOOL)                   \
  X(IIviDriverOperation, put_Cache, true, VARIANT_BOOL)                   \
  X(IIviDriverOperation, get_InterchangeCheck, true, VARIANT_BOOL)        \
  X(IIviDriverOperation, put_InterchangeCheck, true, VARIANT_BOOL)        \
  X(IIviDriverOperation, get_QueryInstrumentStatus, true, VARIANT_BOOL)   \
  X(IIviDriverOperation, put_QueryInstrumentStatus, true, VARIANT_BOOL)   \
  X(IIviDriverOperation, get_RangeCheck, true, VARIANT_BOOL)              \
  X(IIviDriverOperation, put_RangeCheck, true, VARIANT_BOOL)              \
  X(IIviDriverOperation, get_RecordCoercions, true, VARIANT_BOOL)         \
  X(IIviDriverOperation, put_RecordCoercions, true, VARIANT_BOOL)         \
  X(IIviDriverOperation, get_Simulate, true, VARIANT_BOOL)                \
  X(IIviDriverOperation, put_Simulate, true, VARIANT_BOOL)                \
  X(IIviDriverOperation, get_DriverSetup, true, none)                     \
  X(IIviDriverOperation, InvalidateAllAttributes, true, none)             \
  X(IIviDriverOperation, ClearInterchangeWarnings, true, none)            \
  X(IIviDriverOperation, GetNextInterchangeWarning, true, none)           \
  X(IIviDriverOperation, ResetInterchangeCheck, true, none)               \
  X(IIviDriverOperation, GetNextCoercionRecord, true, none)               \
  X(IIviComponentIdentity, get_Description, false, none)                  \
  X(IIviComponentIdentity, get_Revision, false, none)                     \
  X(IIviComponentIdentity, get_Vendor, false, none)                       \
  X(IIviDriverIdentity, get_Identifier, false, none)                      \
  X(IIviDriverIdentity, get_GroupCapabilities, true, none)                \
  X(IIviDriverIdentity, get_InstrumentFirmwareRevision, true, none)       \
  X(IIviDriverIdentity, get_InstrumentManufacturer, true, none)           \
  X(IIviDriverIdentity, get_InstrumentModel, true, none)                  \
  X(IIviDriverIdentity, get_SpecificationMajorVersion, false, none)       \
  X(IIviDriverIdentity, get_SpecificationMinorVersion, false, none)       \
  X(IIviDriverIdentity, get_SupportedInstrumentModels, false, none)       \
  X(IIviDriverUtility, Disable, true, none)                               \
  X(IIviDriverUtility, ErrorQuery, true, none)                            \
  X(IIviDriverUtility, LockObject, true, none)                            \
  X(IIviDriverUtility, Reset, true, none)                                 \
  X(IIviDriverUtility, ResetWithDefaults, true, none)                     \
  X(IIviDriverUtility, SelfTest, true, none)                              \
  X(IIviDriverUtility, UnlockObject, true, none)                          \
  QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_ROWS, X)                      \
  QUOBEL_PROPERTIES(QUOBEL_PROPERTY_METHOD_ROWS, X)

enum class MethodId : int {
#define QUOBEL_METHOD_ID(iface, method, init, int16) iface##_##method,
  QUOBEL_COM_METHODS(QUOBEL_METHOD_ID)
#undef QUOBEL_METHOD_ID
      kCount
};

inline constexpr int kMethodCount = static_cast<int>(MethodId::kCount);

// What the 16-bit parameters of a method mean, by its row.
constexpr Int16Meaning Int16MeaningOf(MethodId id) {
  constexpr Int16Meaning kMeanings[] = {
#define QUOBEL_METHOD_INT16(iface, method, init, int16) Int16MeaningOfSpelling(#int16),
      QUOBEL_COM_METHODS(QUOBEL_METHOD_INT16)
#undef QUOBEL_METHOD_INT16
  };
  return kMeanings[static_cast<size_t>(id)];
}

// The descriptor of a method, built once per process on first use (all
// descriptors together, safely against concurrent first calls).
const CMethodDescriptor& Descriptor(MethodId id);

// Whether the method refuses to run before Initialize.
bool NeedsInitialization(MethodId id);
