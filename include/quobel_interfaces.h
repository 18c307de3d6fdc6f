// The COM interfaces of the Quobel driver: the IVI inherent interfaces, the
// model interface IQuobel, and the class-information interfaces the class
// answers. All methods return HRESULT; out-values are written only through
// the pointers passed.
#pragma once

#include "platform/bstr.h"
#include "platform/error_info.h"
#include "platform/type_info.h"
#include "platform/unknown.h"
#include "quobel_enums.h"

// Declared ahead so that IIviDriver's getters can return these interfaces before their definitions
// below.
struct IIviDriverOperation;
struct IIviDriverIdentity;
struct IIviDriverUtility;

// Identifiers of the class and its own interface and library.
inline constexpr CLSID CLSID_Quobel = {0x5C0B7A21, 0x3E4D, 0x4F6A, {0x9B, 0x12, 0x6D, 0x84, 0x2E, 0x91, 0xC3, 0x57}};
inline constexpr GUID LIBID_QuobelLib = {0x5C0B7A22, 0x3E4D, 0x4F6A, {0x9B, 0x12, 0x6D, 0x84, 0x2E, 0x91, 0xC3, 0x57}};

// The root inherent interface; the other inherent interfaces are reached through its three
// getters, each returning a pointer through val.
struct IIviDriver : IUnknown {
  // Each interface carries its IID as a static kIid, so code can find it from the type alone.
  static constexpr IID kIid = {0x47ED5184, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  virtual HRESULT Initialize(BSTR ResourceName, VARIANT_BOOL IdQuery, VARIANT_BOOL Reset, BSTR OptionString) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT get_DriverOperation(IIviDriverOperation** val) = 0;
  virtual HRESULT get_Identity(IIviDriverIdentity** val) = 0;
  virtual HRESULT get_Utility(IIviDriverUtility** val) = 0;
  virtual HRESULT get_Initialized(VARIANT_BOOL* val) = 0;

 protected:
  // A protected destructor stops callers from deleting through an interface pointer; lifetime goes
  // through IUnknown's reference counting.
  ~IIviDriver() = default;
};

// Each session flag has a get/put pair, while LogicalName, IoResourceDescriptor and DriverSetup
// have only getters here.
struct IIviDriverOperation : IUnknown {
  static constexpr IID kIid = {0x47ED5188, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  virtual HRESULT get_LogicalName(BSTR* val) = 0;
  virtual HRESULT get_IoResourceDescriptor(BSTR* val) = 0;
  virtual HRESULT get_Cache(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_Cache(VARIANT_BOOL val) = 0;
  virtual HRESULT get_InterchangeCheck(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_InterchangeCheck(VARIANT_BOOL val) = 0;
  virtual HRESULT get_QueryInstrumentStatus(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_QueryInstrumentStatus(VARIANT_BOOL val) = 0;
  virtual HRESULT get_RangeCheck(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_RangeCheck(VARIANT_BOOL val) = 0;
  virtual HRESULT get_RecordCoercions(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_RecordCoercions(VARIANT_BOOL val) = 0;
  virtual HRESULT get_Simulate(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_Simulate(VARIANT_BOOL val) = 0;
  virtual HRESULT get_DriverSetup(BSTR* val) = 0;
  virtual HRESULT InvalidateAllAttributes() = 0;
  virtual HRESULT ClearInterchangeWarnings() = 0;
  // Each call returns one string through val.
  virtual HRESULT GetNextInterchangeWarning(BSTR* val) = 0;
  virtual HRESULT ResetInterchangeCheck() = 0;
  virtual HRESULT GetNextCoercionRecord(BSTR* val) = 0;

 protected:
  ~IIviDriverOperation() = default;
};

struct IIviComponentIdentity : IUnknown {
  static constexpr IID kIid = {0x47ED5185, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  virtual HRESULT get_Description(BSTR* val) = 0;
  virtual HRESULT get_Revision(BSTR* val) = 0;
  virtual HRESULT get_Vendor(BSTR* val) = 0;

 protected:
  ~IIviComponentIdentity() = default;
};

// Derives from IIviComponentIdentity, so its vtable begins with Description, Revision and Vendor
// and its own getters follow. The declaration order fixes the slots that binary clients call.
struct IIviDriverIdentity : IIviComponentIdentity {
  static constexpr IID kIid = {0x47ED5186, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  virtual HRESULT get_Identifier(BSTR* val) = 0;
  virtual HRESULT get_GroupCapabilities(BSTR* val) = 0;
  virtual HRESULT get_InstrumentFirmwareRevision(BSTR* val) = 0;
  virtual HRESULT get_InstrumentManufacturer(BSTR* val) = 0;
  virtual HRESULT get_InstrumentModel(BSTR* val) = 0;
  // The specification versions are returned as LONG numbers, not text.
  virtual HRESULT get_SpecificationMajorVersion(LONG* val) = 0;
  virtual HRESULT get_SpecificationMinorVersion(LONG* val) = 0;
  virtual HRESULT get_SupportedInstrumentModels(BSTR* val) = 0;

 protected:
  ~IIviDriverIdentity() = default;
};

// ErrorQuery and SelfTest each return a number and a message through two out-pointers.
struct IIviDriverUtility : IUnknown {
  static constexpr IID kIid = {0x47ED5189, 0xA398, 0x11D4, {0xBA, 0x58, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}};
  virtual HRESULT Disable() = 0;
  virtual HRESULT ErrorQuery(LONG* ErrorCode, BSTR* ErrorMessage) = 0;
  virtual HRESULT LockObject() = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT ResetWithDefaults() = 0;
  virtual HRESULT SelfTest(LONG* TestResult, BSTR* TestMessage) = 0;
  virtual HRESULT UnlockObject() = 0;

 protected:
  ~IIviDriverUtility() = default;
};

// Extends IIviDriver, so its vtable starts with IIviDriver's six methods and the model methods
// follow in declaration order; a method inserted anywhere but the end moves every later slot.
struct IQuobel : IIviDriver {
  static constexpr IID kIid = {0x5C0B7A20, 0x3E4D, 0x4F6A, {0x9B, 0x12, 0x6D, 0x84, 0x2E, 0x91, 0xC3, 0x57}};
  // In C++ the enumeration parameters have an int base, so any 32-bit value, including one outside
  // the listed values, can be passed.
  virtual HRESULT ConfigureMode(QuobelModeEnum Mode) = 0;
  virtual HRESULT QueryMode(QuobelModeEnum* Val) = 0;
  virtual HRESULT MeasureVoltage(double* Val) = 0;
  virtual HRESULT MeasureCurrent(double* Val) = 0;
  virtual HRESULT ConfigureSlewRate(double SlewRate) = 0;
  virtual HRESULT QuerySlewRate(double* Val) = 0;
  virtual HRESULT ConfigureRange(QuobelRangeEnum Range) = 0;
  virtual HRESULT QueryRange(QuobelRangeEnum* Val) = 0;
  // The registers are returned as 16-bit SHORT values.
  virtual HRESULT QueryInputTripRegister(SHORT* Val) = 0;
  virtual HRESULT QueryInputStateRegister(SHORT* Val) = 0;
  virtual HRESULT get_InputEnabled(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_InputEnabled(VARIANT_BOOL val) = 0;
  virtual HRESULT get_OperatingMode(QuobelModeEnum* val) = 0;
  virtual HRESULT put_OperatingMode(QuobelModeEnum val) = 0;
  virtual HRESULT get_Dropout_Voltage(double* val) = 0;
  virtual HRESULT put_Dropout_Voltage(double val) = 0;
  virtual HRESULT get_SlowStartEnabled(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_SlowStartEnabled(VARIANT_BOOL val) = 0;
  virtual HRESULT get_TransientFrequency(double* val) = 0;
  virtual HRESULT put_TransientFrequency(double val) = 0;
  virtual HRESULT get_TransientDutyCycle(double* val) = 0;
  virtual HRESULT put_TransientDutyCycle(double val) = 0;
  virtual HRESULT get_VoltageLimit(double* val) = 0;
  virtual HRESULT put_VoltageLimit(double val) = 0;
  virtual HRESULT get_CurrentLimit(double* val) = 0;
  virtual HRESULT put_CurrentLimit(double val) = 0;
  virtual HRESULT get_ActiveLevelSelect(QuobelActiveLevelSelectEnum* val) = 0;
  virtual HRESULT put_ActiveLevelSelect(QuobelActiveLevelSelectEnum val) = 0;
  virtual HRESULT get_Enable600WMode(VARIANT_BOOL* val) = 0;
  virtual HRESULT put_Enable600WMode(VARIANT_BOOL val) = 0;
  virtual HRESULT get_OperatingRange(QuobelRangeEnum* val) = 0;
  virtual HRESULT put_OperatingRange(QuobelRangeEnum val) = 0;
  virtual HRESULT get_LevelA(double* val) = 0;
  virtual HRESULT put_LevelA(double val) = 0;
  virtual HRESULT get_LevelB(double* val) = 0;
  virtual HRESULT put_LevelB(double val) = 0;

 protected:
  ~IQuobel() = default;
};

// GetClassInfo returns the class's type information through type_info.
struct IProvideClassInfo : IUnknown {
  static constexpr IID kIid = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT GetClassInfo(ITypeInfo** type_info) = 0;

 protected:
  ~IProvideClassInfo() = default;
};

// The kind argument of GetGUID that asks for the IID of the class's default outgoing dispatch
// interface.
inline constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

// Adds GetGUID after the inherited GetClassInfo, so a client holding this interface can make both
// calls.
struct IProvideClassInfo2 : IProvideClassInfo {
  static constexpr IID kIid = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;

 protected:
  ~IProvideClassInfo2() = default;
};
