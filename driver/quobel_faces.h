// The interface faces of the class: each COM method is an entry that runs the
// entry frame of _Driver<T> around exactly one ...Impl hook of T. Keeping the
// interface methods here, not in T, leaves CDriver's own inherent operations
// (CDriver::Close, CDriver::Reset ...) distinct from the COM methods.
#pragma once

#include "driver/com_driver.h"
#include "driver/quobel_methods.h"
#include "driver/quobel_properties.h"

// Runs the hook call inside T's entry frame. RunEntry gets the method's id, a braced list of the
// trace records given after the call (Out or InOut records, or none, which makes an empty list)
// and a lambda that captures by reference. The hook therefore sees the face's own parameters, and
// its HRESULT becomes the entry's result. The macro calls Self(), so it only works inside a face
// class that defines Self.
#define QUOBEL_ENTRY(id, call, ...) \
  return Self().RunEntry(MethodId::id, {__VA_ARGS__}, [&]() -> HRESULT { return Self().call; })
// An entry with in-parameters and no out-parameters; the arguments are
// TRACE_IN records of the in-parameters, in order, typed by the method's row.
#define QUOBEL_ENTRY_IN(id, call, ...)             \
  constexpr MethodId kTracedMethod = MethodId::id; \
  return Self().RunEntry(kTracedMethod, {__VA_ARGS__}, {}, [&]() -> HRESULT { return Self().call; })

// A CRTP base: T must derive from CQuobelFace<T> and supply RunEntry, RunInMethod, RunOutMethod,
// GetProperty, PutProperty and every ...Impl hook that these faces name.
template <class T>
class CQuobelFace : public IQuobel {
 public:
  // The four in-parameters are traced in declaration order through the in-parameter form of
  // RunEntry, whose out-record list is empty.
  HRESULT Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset, BSTR OptionString) override {
    QUOBEL_ENTRY_IN(IIviDriver_Initialize, InitializeImpl(ResourceName, IdQuery, Reset, OptionString),
                    TRACE_IN(ResourceName), TRACE_IN(IdQuery), TRACE_IN(Reset), TRACE_IN(OptionString));
  }
  // With no parameters, RunEntry gets an empty trace list.
  HRESULT Close() override { QUOBEL_ENTRY(IIviDriver_Close, CloseImpl()); }
  // Out(val) records the interface pointer the hook hands out; the other three getters below
  // follow the same pattern.
  HRESULT get_DriverOperation(IIviDriverOperation** val) override {
    QUOBEL_ENTRY(IIviDriver_get_DriverOperation, get_DriverOperationImpl(val), Out(val));
  }
  HRESULT get_Identity(IIviDriverIdentity** val) override {
    QUOBEL_ENTRY(IIviDriver_get_Identity, get_IdentityImpl(val), Out(val));
  }
  HRESULT get_Utility(IIviDriverUtility** val) override {
    QUOBEL_ENTRY(IIviDriver_get_Utility, get_UtilityImpl(val), Out(val));
  }
  // The Initialized flag is traced the same way as the interface pointers above.
  HRESULT get_Initialized(VARIANT_BOOL* val) override {
    QUOBEL_ENTRY(IIviDriver_get_Initialized, get_InitializedImpl(val), Out(val));
  }

  // Every model method runs the frame of its direction with its row of the
  // method table and its hook.
#define QUOBEL_MODEL_METHOD_FACE_In(Name, Type, Parameter)                                                      \
  HRESULT Name(Type Parameter) override {                                                                       \
    QUOBEL_ENTRY_IN(IQuobel_##Name, RunInMethod(QuobelMethod::Name, L## #Parameter, Parameter, &T::Name##Impl), \
                    TRACE_IN(Parameter));                                                                       \
  }
// An Out method passes the caller's pointer straight to RunOutMethod, together with the method's
// enumerator and a pointer to T's hook. Unlike the In form, it passes no parameter name, because
// only RunInMethod reports a bad value by name.
#define QUOBEL_MODEL_METHOD_FACE_Out(Name, Type, Parameter)                                                    \
  HRESULT Name(Type* Parameter) override {                                                                     \
    QUOBEL_ENTRY(IQuobel_##Name, RunOutMethod(QuobelMethod::Name, Parameter, &T::Name##Impl), Out(Parameter)); \
  }
// Token-pastes the list's Direction (In or Out) onto the face macro's name, so that one expansion
// of the method list picks the right signature for each method. Hooks and the trailing arguments
// are ignored here.
#define QUOBEL_MODEL_METHOD_ENTRIES(Name, Direction, Type, Parameter, Hooks, ...) \
  QUOBEL_MODEL_METHOD_FACE_##Direction(Name, Type, Parameter)
  // For the list's first row this expands to HRESULT ConfigureMode(QuobelModeEnum Mode), which
  // traces Mode and runs RunInMethod(QuobelMethod::ConfigureMode, L"Mode", Mode,
  // &T::ConfigureModeImpl). L## #Parameter first stringizes the parameter name and then makes it a
  // wide literal.
  QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_ENTRIES)
#undef QUOBEL_MODEL_METHOD_ENTRIES
#undef QUOBEL_MODEL_METHOD_FACE_Out
#undef QUOBEL_MODEL_METHOD_FACE_In

  // Every property runs the one property frame of its value type with its row
  // of the property table and its hook.
#define QUOBEL_PROPERTY_ENTRIES(Name, Type, Hooks, ...)                                                                \
  HRESULT get_##Name(Type* val) override {                                                                             \
    QUOBEL_ENTRY(IQuobel_get_##Name, GetProperty(PropertyConstant<QuobelProperty::Name>{}, val, &T::get_##Name##Impl), \
                 Out(val));                                                                                            \
  }                                                                                                                    \
  HRESULT put_##Name(Type val) override {                                                                              \
    QUOBEL_ENTRY_IN(IQuobel_put_##Name,                                                                                \
                    PutProperty(PropertyConstant<QuobelProperty::Name>{}, val, &T::put_##Name##Impl), TRACE_IN(val));  \
  }
  QUOBEL_PROPERTIES(QUOBEL_PROPERTY_ENTRIES)
#undef QUOBEL_PROPERTY_ENTRIES

 private:
  // The CRTP downcast. It is valid only when the object really is a T. Each face defines its own
  // Self for the entry macros to call.
  T& Self() { return static_cast<T&>(*this); }
};

// The same entry scheme, applied to IIviDriverOperation; each hook is the T member named after the
// method with an Impl suffix.
template <class T>
class CIviDriverOperationFace : public IIviDriverOperation {
 public:
  HRESULT get_LogicalName(BSTR* val) override {
    QUOBEL_ENTRY(IIviDriverOperation_get_LogicalName, get_LogicalNameImpl(val), Out(val));
  }
  HRESULT get_IoResourceDescriptor(BSTR* val) override {
    QUOBEL_ENTRY(IIviDriverOperation_get_IoResourceDescriptor, get_IoResourceDescriptorImpl(val), Out(val));
  }
// Each option gets a traced getter and setter. For example, Cache expands to get_Cache and
// put_Cache, which run get_CacheImpl and put_CacheImpl under the ids IIviDriverOperation_get_Cache
// and IIviDriverOperation_put_Cache.
#define QUOBEL_OPTION_ENTRIES(Name)                                                                   \
  HRESULT get_##Name(VARIANT_BOOL* val) override {                                                    \
    QUOBEL_ENTRY(IIviDriverOperation_get_##Name, get_##Name##Impl(val), Out(val));                   \
  }                                                                                                   \
  HRESULT put_##Name(VARIANT_BOOL val) override {                                                    \
    QUOBEL_ENTRY_IN(IIviDriverOperation_put_##Name, put_##Name##Impl(val), TRACE_IN(val));           \
  }
  QUOBEL_OPTION_ENTRIES(Cache)
  QUOBEL_OPTION_ENTRIES(InterchangeCheck)
  QUOBEL_OPTION_ENTRIES(QueryInstrumentStatus)
  QUOBEL_OPTION_ENTRIES(RangeCheck)
  QUOBEL_OPTION_ENTRIES(RecordCoercions)
  QUOBEL_OPTION_ENTRIES(Simulate)
#undef QUOBEL_OPTION_ENTRIES
  HRESULT get_DriverSetup(BSTR* val) override {
    // DriverSetup has a getter only.
    QUOBEL_ENTRY(IIviDriverOperation_get_DriverSetup, get_DriverSetupImpl(val), Out(val));
  }
  // The warning and coercion operations take no trace records, except for the Out string of the
  // two GetNext methods.
  HRESULT InvalidateAllAttributes() override {
    QUOBEL_ENTRY(IIviDriverOperation_InvalidateAllAttributes, InvalidateAllAttributesImpl());
  }
  HRESULT ClearInterchangeWarnings() override {
    QUOBEL_ENTRY(IIviDriverOperation_ClearInterchangeWarnings, ClearInterchangeWarningsImpl());
  }
  HRESULT GetNextInterchangeWarning(BSTR* val) override {
    QUOBEL_ENTRY(IIviDriverOperation_GetNextInterchangeWarning, GetNextInterchangeWarningImpl(val), Out(val));
  }
  HRESULT ResetInterchangeCheck() override {
    QUOBEL_ENTRY(IIviDriverOperation_ResetInterchangeCheck, ResetInterchangeCheckImpl());
  }
  HRESULT GetNextCoercionRecord(BSTR* val) override {
    QUOBEL_ENTRY(IIviDriverOperation_GetNextCoercionRecord, GetNextCoercionRecordImpl(val), Out(val));
  }

 private:
  T& Self() { return static_cast<T&>(*this); }
};

template <class T>
class CIviDriverIdentityFace : public IIviDriverIdentity {
 public:
// Iface chooses only the MethodId prefix. Description, Revision and Vendor are entered under
// IIviComponentIdentity ids, even though this face implements them through IIviDriverIdentity.
#define QUOBEL_IDENTITY_ENTRY(Iface, Name, Type) \
  HRESULT get_##Name(Type* val) override { QUOBEL_ENTRY(Iface##_get_##Name, get_##Name##Impl(val), Out(val)); }
  // All of these are read-only, with no setters. Every value is a BSTR except the two
  // specification versions, which are LONG.
  QUOBEL_IDENTITY_ENTRY(IIviComponentIdentity, Description, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviComponentIdentity, Revision, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviComponentIdentity, Vendor, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, Identifier, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, GroupCapabilities, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, InstrumentFirmwareRevision, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, InstrumentManufacturer, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, InstrumentModel, BSTR)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, SpecificationMajorVersion, LONG)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, SpecificationMinorVersion, LONG)
  QUOBEL_IDENTITY_ENTRY(IIviDriverIdentity, SupportedInstrumentModels, BSTR)
#undef QUOBEL_IDENTITY_ENTRY

 private:
  T& Self() { return static_cast<T&>(*this); }
};

template <class T>
class CIviDriverUtilityFace : public IIviDriverUtility {
 public:
  // Disable, LockObject, Reset, ResetWithDefaults and UnlockObject take no parameters and trace
  // nothing.
  HRESULT Disable() override { QUOBEL_ENTRY(IIviDriverUtility_Disable, DisableImpl()); }
  // Both parameters are traced as InOut with explicit names rather than as Out, because the
  // caller's incoming values matter: T's ErrorQueryImpl frees the incoming message string before
  // replacing it.
  HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) override {
    QUOBEL_ENTRY(IIviDriverUtility_ErrorQuery, ErrorQueryImpl(ErrorCode, ErrorMessage),
                 InOut(ErrorCode, L"ErrorCode"), InOut(ErrorMessage, L"ErrorMessage"));
  }
  HRESULT LockObject() override { QUOBEL_ENTRY(IIviDriverUtility_LockObject, LockObjectImpl()); }
  HRESULT Reset() override { QUOBEL_ENTRY(IIviDriverUtility_Reset, ResetImpl()); }
  HRESULT ResetWithDefaults() override { QUOBEL_ENTRY(IIviDriverUtility_ResetWithDefaults, ResetWithDefaultsImpl()); }
  // SelfTest traces its two parameters the same way ErrorQuery does.
  HRESULT SelfTest(LONG* TestResult, BSTR* TestMessage) override {
    QUOBEL_ENTRY(IIviDriverUtility_SelfTest, SelfTestImpl(TestResult, TestMessage), InOut(TestResult, L"TestResult"),
                 InOut(TestMessage, L"TestMessage"));
  }
  HRESULT UnlockObject() override { QUOBEL_ENTRY(IIviDriverUtility_UnlockObject, UnlockObjectImpl()); }

 private:
  // The same downcast as in the other faces.
  T& Self() { return static_cast<T&>(*this); }
};

#undef QUOBEL_ENTRY
#undef QUOBEL_ENTRY_IN
