// Quobel: the COM class of the driver. It adds the interface faces, owns the
// error reporter, and supplies the model hooks: one ...Impl per COM method.
// The inherent hooks run the CDriver operation of the same name.
#pragma once

#include <memory>

#include "driver/quobel_error_reporter.h"
#include "driver/quobel_faces.h"
#include "driver/quobel_methods.h"
#include "iosession/visa_com_session.h"
#include "platform/catch_as_hresult.h"

class Quobel : public _Driver<Quobel>,
                     public CQuobelFace<Quobel>,
                     public CIviDriverOperationFace<Quobel>,
                     public CIviDriverIdentityFace<Quobel>,
                     public CIviDriverUtilityFace<Quobel> {
 public:
  // Creates and final-constructs an object; *out holds one reference.
  static HRESULT CreateInstance(Quobel** out) noexcept { return CreateInstanceOf(out); }
  // The same for a class derived from Quobel (test doubles of hooks).
  template <class Derived>
  static HRESULT CreateInstanceOf(Derived** out) noexcept;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalRelease(); }

  // This model's I/O defaults: replies end with "\r\n", 4 s timeout.
  HRESULT InitializeIo() override;
  // The embedded instrument session, over VISA-COM.
  IIoSession* GetIoSession() override { return &session_; }
  IVisaComSession* GetVisaComSession() { return &session_; }
  HRESULT OnClose() override { return S_OK; }
  IErrorReporter* GetErrorReporter() override { return reporter_.get(); }
  const CChildNodeClass* const* GetChildNodeClasses() override;
  const wchar_t* GetDriverClassName() const { return L"Quobel"; }

  // Inherent hooks.
  virtual HRESULT InitializeImpl(BSTR resource, VARIANT_BOOL id_query, VARIANT_BOOL reset, BSTR options) {
    return CDriver::Initialize(resource, id_query, reset, options);
  }
  virtual HRESULT CloseImpl() { return CDriver::Close(); }
  virtual HRESULT get_DriverOperationImpl(IIviDriverOperation** val) { return QueryFace(val); }
  virtual HRESULT get_IdentityImpl(IIviDriverIdentity** val) { return QueryFace(val); }
  virtual HRESULT get_UtilityImpl(IIviDriverUtility** val) { return QueryFace(val); }
  virtual HRESULT get_InitializedImpl(VARIANT_BOOL* val) { return CDriver::get_Initialized(val); }
  virtual HRESULT get_LogicalNameImpl(BSTR* val) { return CDriver::get_LogicalName(val); }
  virtual HRESULT get_IoResourceDescriptorImpl(BSTR* val) { return CDriver::get_IoResourceDescriptor(val); }
  virtual HRESULT get_CacheImpl(VARIANT_BOOL* val) { return CDriver::get_Cache(val); }
  virtual HRESULT put_CacheImpl(VARIANT_BOOL val) { return CDriver::put_Cache(val); }
  virtual HRESULT get_InterchangeCheckImpl(VARIANT_BOOL* val) { return CDriver::get_InterchangeCheck(val); }
  virtual HRESULT put_InterchangeCheckImpl(VARIANT_BOOL val) { return CDriver::put_InterchangeCheck(val); }
  virtual HRESULT get_QueryInstrumentStatusImpl(VARIANT_BOOL* val) { return CDriver::get_QueryInstrumentStatus(val); }
  virtual HRESULT put_QueryInstrumentStatusImpl(VARIANT_BOOL val) { return CDriver::put_QueryInstrumentStatus(val); }
  virtual HRESULT get_RangeCheckImpl(VARIANT_BOOL* val) { return CDriver::get_RangeCheck(val); }
  virtual HRESULT put_RangeCheckImpl(VARIANT_BOOL val) { return CDriver::put_RangeCheck(val); }
  virtual HRESULT get_RecordCoercionsImpl(VARIANT_BOOL* val) { return CDriver::get_RecordCoercions(val); }
  virtual HRESULT put_RecordCoercionsImpl(VARIANT_BOOL val) { return CDriver::put_RecordCoercions(val); }
  virtual HRESULT get_SimulateImpl(VARIANT_BOOL* val) { return CDriver::get_Simulate(val); }
  virtual HRESULT put_SimulateImpl(VARIANT_BOOL val) { return CDriver::put_Simulate(val); }
  virtual HRESULT get_DriverSetupImpl(BSTR* val) { return CDriver::get_DriverSetup(val); }
  virtual HRESULT InvalidateAllAttributesImpl() { return CDriver::InvalidateAllAttributes(); }
  virtual HRESULT ClearInterchangeWarningsImpl() { return CDriver::ClearInterchangeWarnings(); }
  virtual HRESULT GetNextInterchangeWarningImpl(BSTR* val) { return CDriver::GetNextInterchangeWarning(val); }
  virtual HRESULT ResetInterchangeCheckImpl() { return CDriver::ResetInterchangeCheck(); }
  virtual HRESULT GetNextCoercionRecordImpl(BSTR* val) { return CDriver::GetNextCoercionRecord(val); }
  virtual HRESULT get_DescriptionImpl(BSTR* val) { return CDriver::get_Description(val); }
  virtual HRESULT get_RevisionImpl(BSTR* val) { return CDriver::get_Revision(val); }
  virtual HRESULT get_VendorImpl(BSTR* val) { return CDriver::get_Vendor(val); }
  virtual HRESULT get_IdentifierImpl(BSTR* val) { return CDriver::get_Identifier(val); }
  virtual HRESULT get_GroupCapabilitiesImpl(BSTR* val) { return CDriver::get_GroupCapabilities(val); }
  virtual HRESULT get_InstrumentFirmwareRevisionImpl(BSTR* val) { return CDriver::get_InstrumentFirmwareRevision(val); }
  virtual HRESULT get_InstrumentManufacturerImpl(BSTR* val) { return CDriver::get_InstrumentManufacturer(val); }
  virtual HRESULT get_InstrumentModelImpl(BSTR* val) { return CDriver::get_InstrumentModel(val); }
  virtual HRESULT get_SpecificationMajorVersionImpl(LONG* val) { return CDriver::get_SpecificationMajorVersion(val); }
  virtual HRESULT get_SpecificationMinorVersionImpl(LONG* val) { return CDriver::get_SpecificationMinorVersion(val); }
  virtual HRESULT get_SupportedInstrumentModelsImpl(BSTR* val) { return CDriver::get_SupportedInstrumentModels(val); }
  virtual HRESULT DisableImpl() { return CDriver::Disable(); }
  virtual HRESULT ErrorQueryImpl(LONG* code, BSTR* message);
  virtual HRESULT LockObjectImpl() { return CDriver::LockObject(); }
  virtual HRESULT ResetImpl() { return CDriver::Reset(); }
  virtual HRESULT ResetWithDefaultsImpl() { return CDriver::ResetWithDefaults(); }
  virtual HRESULT SelfTestImpl(LONG* result, BSTR* message) { return CDriver::SelfTest(result, message); }
  virtual HRESULT UnlockObjectImpl() { return CDriver::UnlockObject(); }

  // The frames of the model methods, by the method's row: a real value that
  // is not finite refused, format the command (with the value a method
  // takes), push it and the reply format, run the hook, pop, then the cache
  // follow-up.
  template <class V>
  HRESULT RunInMethod(QuobelMethod method, const wchar_t* parameter, V value, HRESULT (Quobel::*hook)(V));
  template <class V>
  HRESULT RunOutMethod(QuobelMethod method, V* val, HRESULT (Quobel::*hook)(V*));

  // The property frame: range check, cache short-cut, simulation short-cut,
  // format and call the hook, cache update.
  template <QuobelProperty P>
  HRESULT GetProperty(PropertyConstant<P>, PropertyValueType<P>* val, HRESULT (Quobel::*hook)(PropertyValueType<P>*));
  template <QuobelProperty P>
  HRESULT PutProperty(PropertyConstant<P>, PropertyValueType<P> val, HRESULT (Quobel::*hook)(PropertyValueType<P>));

  // Model hooks.
#define QUOBEL_MODEL_METHOD_HOOK_In(Name, Type) virtual HRESULT Name##Impl(Type value);
#define QUOBEL_MODEL_METHOD_HOOK_Out(Name, Type) virtual HRESULT Name##Impl(Type* val);
#define QUOBEL_MODEL_METHOD_HOOKS(Name, Direction, Type, Parameter, Hooks, ...) \
  QUOBEL_MODEL_METHOD_HOOK_##Direction(Name, Type)
  QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_HOOKS)
#undef QUOBEL_MODEL_METHOD_HOOKS
#undef QUOBEL_MODEL_METHOD_HOOK_Out
#undef QUOBEL_MODEL_METHOD_HOOK_In
#define QUOBEL_PROPERTY_HOOKS(Name, Type, Hooks, ...) \
  virtual HRESULT get_##Name##Impl(Type* val);       \
  virtual HRESULT put_##Name##Impl(Type val);
  QUOBEL_PROPERTIES(QUOBEL_PROPERTY_HOOKS)
#undef QUOBEL_PROPERTY_HOOKS

 protected:
  Quobel() = default;
  ~Quobel() override = default;

 private:
  friend class _Driver<Quobel>;
  HRESULT FinalConstruct();
  void FinalRelease();

  // Formats `command_format` with args, pushes the text (whatever the
  // formatting gave) and the reply format, runs `hook` when the formatting
  // succeeded, and pops both again on every way out.
  template <class Hook, class... Args>
  HRESULT FormatAndCall(const wchar_t* command_format, const wchar_t* reply_format, Hook&& hook, Args... args);
  // Simulated answer of a property: its valid entry, else its default.
  template <QuobelProperty P>
  HRESULT AnswerSimulated(PropertyValueType<P>* val);
  // The put frame of a cache-only property: the value checked against its
  // list, the entry updated, the hook run.
  template <QuobelProperty P>
  HRESULT PutCacheOnly(PropertyValueType<P> val, HRESULT (Quobel::*hook)(PropertyValueType<P>));
  // The cache entry of a property, of the property's cache type.
  template <QuobelProperty P>
  CCacheEntry<PropertyCacheType<P>>* PropertyEntry() {
    return GetCacheEntry<PropertyCacheType<P>>(CacheKey(P));
  }
  // The property's entry read into a value of its COM type when valid, a value
  // written to it, and whether the entry is valid and holds that value.
  template <QuobelProperty P>
  bool ReadCached(PropertyValueType<P>* val);
  template <QuobelProperty P>
  void WriteCached(PropertyValueType<P> val);
  template <QuobelProperty P>
  bool CachedIsSame(PropertyValueType<P> val);
  // QueryCommand into a value of member Id: a 16-bit value goes with the
  // meaning that the member's row declares.
  template <MethodId Id, class T>
  HRESULT QueryMemberValue(T* val);
  // A plain query's hook: the row's simulated answer when simulating, else
  // the query.
  template <MethodId Id, class T>
  HRESULT SimulatedOrQuery(T* val, T simulated);
  // Invalidates the entries of both levels where they exist.
  void InvalidateLevels();
  // Checks a level against the limits of the present mode, range and 600 W
  // flag, read through the object's own interface, and sends it.
  HRESULT ApplyLevelRules(double value, const wchar_t* parameter);

  template <class I>
  HRESULT QueryFace(I** val) {
    return QueryInterface(IidOf<I>(), reinterpret_cast<void**>(val));
  }

  // Opened by a non-simulated Initialize, closed by Close or by the failure
  // of a later Initialize step; a connection still open when the object ends
  // is closed then.
  CVisaComSession session_;
  std::unique_ptr<CQuobelErrorReporter> reporter_;
};

// The constructors allocate too (maps, the call-context stack), so any failure
// while the object is built ends as an HRESULT and hands out no object.
template <class Derived>
HRESULT Quobel::CreateInstanceOf(Derived** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  Derived* object = nullptr;
  RETURN_IF_FAILED(CatchAsHResult([&] {
    object = new Derived();
    return S_OK;
  }));
  if (!object) return E_OUTOFMEMORY;
  object->AddRef();
  const HRESULT hr = object->FinalConstruct();
  if (FAILED(hr)) {
    object->Release();
    return hr;
  }
  *out = object;
  return S_OK;
}

#include "driver/quobel_property_frames.h"
#include "driver/quobel_method_frames.h"
