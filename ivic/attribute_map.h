// The attributes of the C interface by identifier: each with its value type
// and the getter and setter that serve it through the driver's COM object.
#pragma once

#include <unordered_map>

#include "vqQuobel.h"

// Value-type codes of the entries.
inline constexpr ViInt32 kAttrTypeViInt32 = 1;
inline constexpr ViInt32 kAttrTypeViReal64 = 3;
inline constexpr ViInt32 kAttrTypeViBoolean = 4;
inline constexpr ViInt32 kAttrTypeViSession = 5;
inline constexpr ViInt32 kAttrTypeViString = 6;

// The code and function shapes of a value type; ViString gets take a buffer.
template <class T>
struct AttrValue;
#define IVIC_ATTR_VALUE(Type, Code)                               \
  template <>                                                     \
  struct AttrValue<Type> {                                        \
    static constexpr ViInt32 kCode = Code;                        \
    using Getter = ViStatus (*)(ViSession, ViConstString, Type*); \
    using Setter = ViStatus (*)(ViSession, ViConstString, Type);  \
  };
IVIC_ATTR_VALUE(ViInt32, kAttrTypeViInt32)
IVIC_ATTR_VALUE(ViReal64, kAttrTypeViReal64)
IVIC_ATTR_VALUE(ViBoolean, kAttrTypeViBoolean)
IVIC_ATTR_VALUE(ViSession, kAttrTypeViSession)
#undef IVIC_ATTR_VALUE
template <>
struct AttrValue<ViConstString> {
  static constexpr ViInt32 kCode = kAttrTypeViString;
  using Getter = ViStatus (*)(ViSession, ViConstString, ViInt32, ViChar*);
  using Setter = ViStatus (*)(ViSession, ViConstString, ViConstString);
};

// A getter or setter of any value type; the entry's type code says which.
using AnyAttrFunction = void (*)();

struct CIviCAttributeEntry {
  ViInt32 type;
  AnyAttrFunction getter;  // null: write-only
  AnyAttrFunction setter;  // null: read-only
};

class CIviCAttributeManager {
 public:
  // Leaves the status's text as the session's error; returns the status.
  virtual ViStatus ReportAccessorError(ViSession vi, ViStatus status) const = 0;

 protected:
  ~CIviCAttributeManager() = default;
};

class CIviCAttributeMap final : public CIviCAttributeManager {
 public:
  // The process's map, filled on first use with the other tables.
  static const CIviCAttributeMap& Instance();

  // Fills the entries; called once, by the table set that owns the map.
  void Initialize();

  ViStatus ReportAccessorError(ViSession vi, ViStatus status) const override;

  // The function serving a get or set of `id` as T. Fails, in this order,
  // for an unknown identifier, another value type, and a missing function.
  template <class T>
  ViStatus GetGetter(ViSession vi, ViAttr id, typename AttrValue<T>::Getter* getter) const {
    AnyAttrFunction found = nullptr;
    const ViStatus status = Find(vi, id, AttrValue<T>::kCode, true, &found);
    if (status == 0) *getter = reinterpret_cast<typename AttrValue<T>::Getter>(found);
    return status;
  }
  template <class T>
  ViStatus GetSetter(ViSession vi, ViAttr id, typename AttrValue<T>::Setter* setter) const {
    AnyAttrFunction found = nullptr;
    const ViStatus status = Find(vi, id, AttrValue<T>::kCode, false, &found);
    if (status == 0) *setter = reinterpret_cast<typename AttrValue<T>::Setter>(found);
    return status;
  }

  const std::unordered_map<ViAttr, CIviCAttributeEntry>& Entries() const { return entries_; }

 private:
  ViStatus Find(ViSession vi, ViAttr id, ViInt32 type, bool get, AnyAttrFunction* found) const;

  std::unordered_map<ViAttr, CIviCAttributeEntry> entries_;
};
