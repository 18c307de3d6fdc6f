// CDriver: the generic IVI driver on top of CNode: option flags, identity,
// the names and texts given to Initialize, the option and configuration maps,
// the call-context stack and the coercion records, with the default
// implementation of every IVI inherent operation.
#pragma once

#include <deque>
#include <list>
#include <vector>
#include <mutex>
#include <string>
#include <unordered_map>

#include "driver/driver_info.h"
#include "driver/driver_options.h"
#include "contracts/i_enum_formatter.h"
#include "driver/node.h"
#include "driver/option_string.h"
#include "trace/trace_log.h"
#include "platform/bstr.h"
#include "platform/hresult_error.h"
#include "platform/light_mutex.h"
#include "driver/initial_settings.h"
#include "platform/variant.h"

struct IIviDriverOperation;
struct IIviDriverIdentity;
struct IIviDriverUtility;
struct IIoSession;
struct IIviConfigStore;
struct IIviDriverSession;

// The coercion records, oldest first. Nothing in this driver adds one.
class CCoercionRecordQueue {
 public:
  explicit CCoercionRecordQueue(LONG limit) : limit_(limit) {}
  bool Pop(std::wstring* record);
  LONG Limit() const { return limit_; }

 private:
  std::deque<std::wstring> records_;
  LONG limit_;
};

class CDriver : public CNode, public IEnumFormatter {
 public:
  // The longest "*IDN?" reply Initialize takes: four short fields are the
  // norm, so only a faulty or hostile instrument comes near it.
  static constexpr LONG kMaxIdentityBytes = 64 * 1024;

  CDriver();
  ~CDriver() override;

  HRESULT OnFinalConstruct() override;
  void OnFinalRelease() override;
  CDriver* GetDriverNode() override { return this; }

  // Call-context stack (its own lock; descriptors are not owned).
  void PushCallContext(const CMethodDescriptor& descriptor) {
    std::lock_guard<CLightMutex> guard(call_context_lock_);
    call_contexts_.push_back(&descriptor);
  }
  void PopCallContext() {
    std::lock_guard<CLightMutex> guard(call_context_lock_);
    if (call_contexts_.empty()) throw HResultError(E_FAIL);
    call_contexts_.pop_back();
  }
  const CMethodDescriptor& GetCallContext() override;
  const CMethodDescriptor* FindCallContext() override;
  bool HasCallContext() { return FindCallContext() != nullptr; }

  // The method trace of the object, for its whole life.
  virtual CTraceLog* GetTraceLog() { return &trace_log_; }

  // State accessors; none takes the object lock.
  bool IsInitialized() const { return initialized_; }
  const CDriverOptions& Options() const { return options_; }
  CDriverOptions& MutableOptions() { return options_; }
  const CDriverInfo& Identity() const { return identity_; }
  bool IsCacheEnabled() const { return options_.Cache; }
  bool IsInterchangeCheckEnabled() const { return options_.InterchangeCheck; }
  bool IsQueryInstrumentStatusEnabled() const { return options_.QueryInstrumentStatus; }
  bool IsRangeCheckEnabled() const { return options_.RangeCheck; }
  bool IsRecordCoercionsEnabled() const { return options_.RecordCoercions; }
  bool IsSimulating() const { return options_.Simulate; }
  bool IsResetRequested() const { return reset_requested_; }
  bool IsIdQueryRequested() const { return id_query_requested_; }
  // The instrument model while initialised, else empty.
  virtual std::wstring GetModel() const;
  const std::wstring& GetResourceDescriptor() const { return resource_descriptor_; }
  const std::wstring& GetSerialNumber() const { return serial_number_; }
  const std::wstring& GetInstrumentManufacturer() const { return instrument_manufacturer_; }
  const std::wstring& GetFirmwareRevision() const { return firmware_revision_; }
  const std::wstring& GetIdentificationReply() const { return identification_reply_; }
  const COptionSettings& Settings() const { return settings_; }
  CCoercionRecordQueue* GetCoercionRecords() const { return coercion_records_.get(); }
  // Sets the QueryInstrumentStatus flag without any I/O.
  void SetQueryInstrumentStatus(bool on) { options_.QueryInstrumentStatus = on; }

  // Repeated-capability names.
  std::wstring GetPhysicalName(std::wstring_view virtual_name) const;
  std::wstring GetVirtualName(std::wstring_view physical_name) const;
  std::wstring QualifyName(std::wstring_view prefix, std::wstring_view name) const;

  // IVI inherent operations (the COM hooks of the class run these).
  virtual HRESULT Close();
  virtual HRESULT Initialize(BSTR resource_name, VARIANT_BOOL id_query, VARIANT_BOOL reset, BSTR option_string);
  virtual HRESULT get_Initialized(VARIANT_BOOL* val);
  virtual HRESULT Disable();
  virtual HRESULT LockObject();
  virtual HRESULT Reset();
  virtual HRESULT ResetWithDefaults();
  virtual HRESULT SelfTest(LONG* result, BSTR* message);
  virtual HRESULT UnlockObject();
  virtual HRESULT get_Description(BSTR* val);
  virtual HRESULT get_Revision(BSTR* val);
  virtual HRESULT get_Vendor(BSTR* val);
  virtual HRESULT get_GroupCapabilities(BSTR* val);
  virtual HRESULT get_Identifier(BSTR* val);
  virtual HRESULT get_InstrumentFirmwareRevision(BSTR* val);
  virtual HRESULT get_InstrumentManufacturer(BSTR* val);
  virtual HRESULT get_InstrumentModel(BSTR* val);
  virtual HRESULT get_SpecificationMajorVersion(LONG* val);
  virtual HRESULT get_SpecificationMinorVersion(LONG* val);
  virtual HRESULT get_SupportedInstrumentModels(BSTR* val);
  virtual HRESULT get_LogicalName(BSTR* val);
  virtual HRESULT get_IoResourceDescriptor(BSTR* val);
  virtual HRESULT get_Cache(VARIANT_BOOL* val);
  virtual HRESULT put_Cache(VARIANT_BOOL val);
  virtual HRESULT get_InterchangeCheck(VARIANT_BOOL* val);
  virtual HRESULT put_InterchangeCheck(VARIANT_BOOL val);
  virtual HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val);
  virtual HRESULT put_QueryInstrumentStatus(VARIANT_BOOL val);
  virtual HRESULT get_RangeCheck(VARIANT_BOOL* val);
  virtual HRESULT put_RangeCheck(VARIANT_BOOL val);
  virtual HRESULT get_RecordCoercions(VARIANT_BOOL* val);
  virtual HRESULT put_RecordCoercions(VARIANT_BOOL val);
  virtual HRESULT get_Simulate(VARIANT_BOOL* val);
  virtual HRESULT put_Simulate(VARIANT_BOOL val);
  virtual HRESULT get_DriverSetup(BSTR* val);
  virtual HRESULT InvalidateAllAttributes();
  virtual HRESULT ClearInterchangeWarnings();
  virtual HRESULT GetNextInterchangeWarning(BSTR* val);
  virtual HRESULT ResetInterchangeCheck();
  virtual HRESULT GetNextCoercionRecord(BSTR* val);
  virtual HRESULT AttachToExistingCSession(LONG handle);
  virtual HRESULT get_NativeCHandle(LONG* val);

  // IInstrErrorPoller.
  HRESULT PollInstrumentErrors() override;

  // IEnumFormatter: the tables of the member in progress and the current model.
  HRESULT FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) override;
  HRESULT ParseEnum(std::wstring_view type_name, std::wstring_view reply, LONG* value) override;
  LONG GetMaxEnumLength(std::wstring_view type_name) override;

  // Model queries; each answers false while not initialised.
  bool IsModelKnown();
  bool IsModelInFamily(std::wstring_view family);
  bool IsModel(std::wstring_view model);

  // Steps of Initialize and Close.
  virtual HRESULT ProcessResourceAndOptions(BSTR resource_name, BSTR option_string);
  virtual HRESULT OpenIoSession();
  virtual HRESULT ClearStatus();
  // "*IDN?", its reply stored by StoreIdentification and the status polled. A
  // reply longer than kMaxIdentityBytes is message 27 naming the bound, and
  // nothing of it is kept.
  virtual HRESULT QueryInstrumentIdentity();
  // Closes the session when OpenIoSession opened one, whatever Simulate says now.
  virtual HRESULT CloseIoSession();
  // Puts the options of the last Initialize back through the object's own
  // IIviDriverOperation, each a nested call.
  virtual HRESULT ApplyInherentOptions();
  // The entry of `key` in the driver's cache, created invalid when missing.
  template <class T>
  CCacheEntry<T>* GetCacheEntry(std::wstring_view key) {
    return &AttributeCache().GetOrCreate<T>(key);
  }
  // "*RST;*OPC?" with the timeout (nothing while simulating), then, whatever it
  // returned, every node's ResetNodeState and every cache entry of the tree
  // invalidated. The result is the query's.
  HRESULT ResetInstrument(LONG timeout);
  // The configurable initial setting "model", when it holds a string, becomes
  // the instrument model. Always S_OK.
  HRESULT ApplyModelSetting();
  // Stores a "*IDN?" reply: manufacturer, model, serial number, firmware revision.
  void StoreIdentification(std::wstring_view reply);

  // The IVI Configuration Store, when one loads, and the option string
  // (config_store_loader.cpp): a driver session named by the resource name, or
  // else the driver's software module, fills names, flags, DRIVERSETUP,
  // initial settings and name maps; the option string applies over them. A
  // failing call of the store ends the step with the store's HRESULT,
  // unreported.
  struct StoreStepResult {
    HRESULT hr;
    bool server_failure;  // hr is a failing call of the store
  };
  StoreStepResult LoadConfigStoreAndOptions(std::wstring_view resource_name);
  // The DRIVERSETUP processing of a text, and of the option string of
  // Initialize; a Model item that either names becomes the instrument model.
  HRESULT ApplyDriverSetup(std::wstring_view text);
  HRESULT ApplyOptionString();

 protected:
  // Hands a copy of text to a BSTR out-value.
  static HRESULT CopyOut(std::wstring_view text, BSTR* val);
  // A getter's answer. Each getter tests its out-pointer itself (message 22
  // with the method name and "val"): the COM entry has done so already, but a
  // caller inside the driver has not.
  HRESULT Answer(std::wstring_view method, BSTR* val, std::wstring_view text);
  HRESULT Answer(std::wstring_view method, VARIANT_BOOL* val, bool flag);
  HRESULT Answer(std::wstring_view method, LONG* val, LONG value);
  // Steps of LoadConfigStoreAndOptions; a failing store call throws.
  HRESULT LoadFromConfigStore(IIviConfigStore& store, std::wstring_view resource_name);
  HRESULT LoadDriverConfiguration(IIviDriverSession& session);

  CDriverOptions options_;
  CDriverOptions initial_options_;
  bool reset_requested_ = false;
  bool id_query_requested_ = false;
  bool initialized_ = false;
  bool session_open_ = false;  // OpenIoSession opened the session; CloseIoSession closes it
  std::wstring option_string_;
  std::wstring logical_name_;
  std::wstring resource_descriptor_;
  std::wstring instrument_manufacturer_;
  std::wstring instrument_model_;
  std::wstring serial_number_;
  std::wstring firmware_revision_;
  std::wstring identification_reply_;
  COptionSettings settings_;  // option map, DRIVERSETUP map and text of the last Initialize
  InitialSettingsMap initial_settings_;
  std::unordered_map<std::wstring, std::wstring> virtual_to_physical_;
  std::unordered_map<std::wstring, std::wstring> physical_to_virtual_;
  std::unordered_map<std::wstring, std::wstring> physical_names_;
  CDriverInfo identity_;
  LONG coercion_record_limit_ = 1000;
  std::unique_ptr<CCoercionRecordQueue> coercion_records_;
  // Its destruction ends a trace file that no Close ended.
  CTraceLog trace_log_;

 private:
  // Newest last; reserved up front so a call does not allocate.
  std::vector<const CMethodDescriptor*> call_contexts_;
  // Held for a few instructions on every COM entry; readers on other threads
  // (an error report) take it too.
  CLightMutex call_context_lock_;
};
