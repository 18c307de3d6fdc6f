// The IVI Configuration Store as its clients see it: the store class, its
// objects (driver sessions, hardware assets, software modules, data
// components, virtual names and ranges, physical names) and their
// collections. Declarations only: a client includes this header and creates
// the store through the COM runtime, without linking the component.
//
// Every method returns an HRESULT; a getter empties its out-value first (null
// or 0) and fills it on success. A failure other than a null out-pointer
// (E_POINTER) sets the thread's COM error information with a description.
// Text values are returned as new BSTRs that the caller frees. A store object
// read from the store stays valid, with the values it was read with, after the
// store is loaded again or released.
#pragma once

#include "platform/bstr.h"
#include "platform/unknown.h"
#include "platform/variant.h"

// The store class.
inline constexpr CLSID CLSID_IviConfigStore = {
    0xEBC90D48, 0x10D2, 0x4E40, {0xAE, 0x35, 0xC9, 0x93, 0xE1, 0x27, 0xB8, 0x15}};

// The environment variable that names the store file of the process
// (ProcessDefaultLocation).
inline constexpr char kIviConfigStoreVariable[] = "VQ_IVI_CONFIG_STORE";
// The HKEY_LOCAL_MACHINE key and value that name the machine's store file
// (MasterLocation).
inline constexpr wchar_t kIviConfigServerKey[] = L"SOFTWARE\\IVI\\ConfigurationServer";
inline constexpr wchar_t kIviMasterStoreValue[] = L"MasterStore";

// No item of that name, or no item at that position.
inline constexpr HRESULT E_IVICONFIG_NOT_FOUND = MakeHResult(0x80046601u);
// An item names a driver session, hardware asset or software module that the
// store does not hold.
inline constexpr HRESULT E_IVICONFIG_BAD_REFERENCE = MakeHResult(0x80046602u);
// A boolean or number that does not parse, or a virtual range out of bounds.
inline constexpr HRESULT E_IVICONFIG_INVALID_VALUE = MakeHResult(0x80046603u);
// A value the item must have is missing (a name, a typed component's value,
// a range bound).
inline constexpr HRESULT E_IVICONFIG_MISSING_VALUE = MakeHResult(0x80046604u);
// The store file cannot be read, does not parse, or is not a store.
inline constexpr HRESULT E_IVICONFIG_LOAD_FAILED = MakeHResult(0x80046605u);

// The largest number of names one virtual range may give.
inline constexpr LONG kIviMaxVirtualRangeNames = 10000;
// The largest number of names the virtual names of one driver session may
// give together (a name without ranges gives one).
inline constexpr LONG kIviMaxSessionVirtualNames = 10000;
// The largest store file, in bytes, that Deserialize reads: over a hundred
// times a store of a few dozen driver sessions.
inline constexpr LONG kIviMaxStoreFileBytes = 4 * 1024 * 1024;
// The most elements a store file may hold, counted before it is parsed.
inline constexpr LONG kIviMaxStoreElements = 100000;
// The most attributes one element of a store file may carry (a driver
// session, the largest, carries ten).
inline constexpr LONG kIviMaxStoreElementAttributes = 32;
// The most namespace declarations a store file may hold in all: the parser
// looks the namespace of every name up through the declarations in force.
// A store needs none, or a few on its root.
inline constexpr LONG kIviMaxStoreNamespaceDeclarations = 64;

// A collection of store items. get_Item takes a name (VT_BSTR, compared
// exactly; the first item of that name) or a position counted from 1 (any
// integer variant); a missing item gives E_IVICONFIG_NOT_FOUND, an index of
// another type E_INVALIDARG.
template <class Item>
struct IIviCollection : IUnknown {
  static constexpr IID kIid = Item::kCollectionIid;
  virtual HRESULT get_Count(LONG* count) = 0;
  virtual HRESULT get_Item(VARIANT index, Item** item) = 0;

 protected:
  ~IIviCollection() = default;
};

struct IIviDataComponent;
struct IIviVirtualName;
struct IIviVirtualRange;
struct IIviPhysicalName;
using IIviDataComponentCollection = IIviCollection<IIviDataComponent>;
using IIviVirtualNameCollection = IIviCollection<IIviVirtualName>;
using IIviVirtualRangeCollection = IIviCollection<IIviVirtualRange>;
using IIviPhysicalNameCollection = IIviCollection<IIviPhysicalName>;

// A named value or structure of values. Its Type is one of "String",
// "Integer", "Real", "Boolean", "Structure", "APIReference" (any case); the
// component answers the one typed interface below that its Type names (none
// for "APIReference" or an unknown type).
struct IIviDataComponent : IUnknown {
  static constexpr IID kIid = {0x3F6B2C14, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  static constexpr IID kCollectionIid = {0x3F6B2C22, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  // The type as written in the store.
  virtual HRESULT get_Type(BSTR* type) = 0;

 protected:
  ~IIviDataComponent() = default;
};

// The typed values. A value that is missing gives E_IVICONFIG_MISSING_VALUE;
// one that does not parse as its type E_IVICONFIG_INVALID_VALUE.
struct IIviString : IUnknown {
  static constexpr IID kIid = {0x3F6B2C15, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Value(BSTR* value) = 0;

 protected:
  ~IIviString() = default;
};

// A 32-bit decimal integer.
struct IIviInteger : IUnknown {
  static constexpr IID kIid = {0x3F6B2C16, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Value(LONG* value) = 0;

 protected:
  ~IIviInteger() = default;
};

// A decimal real.
struct IIviReal : IUnknown {
  static constexpr IID kIid = {0x3F6B2C17, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Value(double* value) = 0;

 protected:
  ~IIviReal() = default;
};

// "true"/"false" in any case, or "1"/"0"; VARIANT_TRUE or VARIANT_FALSE.
struct IIviBoolean : IUnknown {
  static constexpr IID kIid = {0x3F6B2C18, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Value(VARIANT_BOOL* value) = 0;

 protected:
  ~IIviBoolean() = default;
};

// The components of a structure, in the order of the store.
struct IIviStructure : IUnknown {
  static constexpr IID kIid = {0x3F6B2C19, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_DataComponents(IIviDataComponentCollection** components) = 0;

 protected:
  ~IIviStructure() = default;
};

// One integer range of a virtual name: the names Min to Max, both included,
// map to the physical indices from StartingPhysicalIndex on. Max below Min
// gives no names. A range of more than kIviMaxVirtualRangeNames names, or
// one whose last physical index does not fit 32 bits, fails every getter
// with E_IVICONFIG_INVALID_VALUE.
struct IIviVirtualRange : IUnknown {
  static constexpr IID kIid = {0x3F6B2C1B, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  static constexpr IID kCollectionIid = {0x3F6B2C24, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Min(LONG* min) = 0;
  virtual HRESULT get_Max(LONG* max) = 0;
  virtual HRESULT get_StartingPhysicalIndex(LONG* index) = 0;

 protected:
  ~IIviVirtualRange() = default;
};

// A name a client uses for a repeated capability, mapped to the driver's own.
struct IIviVirtualName : IUnknown {
  static constexpr IID kIid = {0x3F6B2C1A, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  static constexpr IID kCollectionIid = {0x3F6B2C23, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_MapTo(BSTR* map_to) = 0;
  virtual HRESULT get_VirtualRanges(IIviVirtualRangeCollection** ranges) = 0;

 protected:
  ~IIviVirtualName() = default;
};

// A repeated-capability instance name of a software module.
struct IIviPhysicalName : IUnknown {
  static constexpr IID kIid = {0x3F6B2C1C, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  static constexpr IID kCollectionIid = {0x3F6B2C25, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  // The name of its repeated capability.
  virtual HRESULT get_RCName(BSTR* rc_name) = 0;

 protected:
  ~IIviPhysicalName() = default;
};

// An instrument, with the VISA resource descriptor that reaches it (empty
// when the store gives none).
struct IIviHardwareAsset : IUnknown {
  static constexpr IID kIid = {0x3F6B2C12, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_IOResourceDescriptor(BSTR* descriptor) = 0;

 protected:
  ~IIviHardwareAsset() = default;
};

// A driver: its initial settings and its physical names.
struct IIviSoftwareModule : IUnknown {
  static constexpr IID kIid = {0x3F6B2C13, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  static constexpr IID kCollectionIid = {0x3F6B2C21, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_DataComponents(IIviDataComponentCollection** components) = 0;
  virtual HRESULT get_PhysicalNames(IIviPhysicalNameCollection** names) = 0;

 protected:
  ~IIviSoftwareModule() = default;
};

using IIviSoftwareModuleCollection = IIviCollection<IIviSoftwareModule>;

// A driver bound to an instrument with its options. get_SoftwareModule and
// get_HardwareAsset give S_OK and null when the session names none, and
// E_IVICONFIG_BAD_REFERENCE when it names one the store lacks. A flag the
// store omits has the driver's default (Cache true, RangeCheck true, the
// others false); one that is not a boolean gives E_IVICONFIG_INVALID_VALUE.
// An omitted DriverSetup is empty.
struct IIviDriverSession : IUnknown {
  static constexpr IID kIid = {0x3F6B2C11, 0x8A4E, 0x4D21, {0x9C, 0x5B, 0x71, 0xE0, 0xA2, 0xD4, 0xF3, 0x6E}};
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_SoftwareModule(IIviSoftwareModule** module) = 0;
  virtual HRESULT get_HardwareAsset(IIviHardwareAsset** asset) = 0;
  virtual HRESULT get_Cache(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_InterchangeCheck(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_QueryInstrStatus(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_RangeCheck(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_RecordCoercions(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_Simulate(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_DriverSetup(BSTR* driver_setup) = 0;
  virtual HRESULT get_DataComponents(IIviDataComponentCollection** components) = 0;
  // E_IVICONFIG_INVALID_VALUE when the session's virtual names give more than
  // kIviMaxSessionVirtualNames names together: a name without ranges gives
  // one, a range Max - Min + 1 (none when Max is below Min or when its own
  // getters refuse it).
  virtual HRESULT get_VirtualNames(IIviVirtualNameCollection** names) = 0;

 protected:
  ~IIviDriverSession() = default;
};

// The store: empty until Deserialize loads a file.
struct IIviConfigStore : IUnknown {
  static constexpr IID kIid = {0xCB1A5E7B, 0xAEE1, 0x4967, {0xB8, 0xB8, 0xF4, 0x90, 0xCA, 0xCA, 0xC9, 0x1E}};
  // The path in VQ_IVI_CONFIG_STORE; empty when it is not set.
  virtual HRESULT get_ProcessDefaultLocation(BSTR* location) = 0;
  // The registry's HKEY_LOCAL_MACHINE "SOFTWARE\IVI\ConfigurationServer"
  // "MasterStore" value; empty when it is not set.
  virtual HRESULT get_MasterLocation(BSTR* location) = 0;
  // Loads the store file at location, replacing what the store held. A file
  // that is missing, unreadable, larger than kIviMaxStoreFileBytes (refused
  // before it is read), past kIviMaxStoreElements,
  // kIviMaxStoreElementAttributes or kIviMaxStoreNamespaceDeclarations or in
  // an encoding other than UTF-8, US-ASCII, ISO-8859-n, windows-125n or
  // UTF-16 (refused before it is parsed), not well-formed XML, carries a
  // document type declaration, or whose root is not IviConfigStore, gives
  // E_IVICONFIG_LOAD_FAILED and leaves the store as it was.
  virtual HRESULT Deserialize(BSTR location) = 0;
  // The driver session of that name, else the one that the logical name of
  // that name refers to (E_IVICONFIG_BAD_REFERENCE when that session is
  // missing); E_IVICONFIG_NOT_FOUND when neither exists.
  virtual HRESULT GetDriverSession(BSTR name, IIviDriverSession** session) = 0;
  virtual HRESULT get_SoftwareModules(IIviSoftwareModuleCollection** modules) = 0;

 protected:
  ~IIviConfigStore() = default;
};
