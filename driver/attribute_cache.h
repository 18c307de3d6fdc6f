// The attribute cache of one node: the last value written to or read from the
// instrument for each attribute, by key ("IQuobel.LevelA"), with a flag that
// tells whether the value may be used. The model code consults and updates
// the entries; the node walks paths and recurses over its children.
//
// Used only under the driver object's lock; no lock of its own.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/hresult_error.h"

// One cache entry. It carries the type of its value, so that a key is never
// read as a type it was not made for.
struct ICacheEntry {
  virtual ~ICacheEntry() = default;
  // The value stays, but is not read again until the entry is valid.
  virtual void Invalidate() = 0;
  virtual void SetValid() = 0;
  virtual bool IsValid() const = 0;
  virtual const std::type_info& ValueType() const = 0;
};

// True when a and b are equal after each is rounded to 14 decimal places, at
// every magnitude; infinities and NaN are compared as they are.
bool EqualToFourteenPlaces(double a, double b);

template <class T>
class CCacheEntry final : public ICacheEntry {
 public:
  void Invalidate() override { valid_ = false; }
  void SetValid() override { valid_ = true; }
  bool IsValid() const override { return valid_; }
  const std::type_info& ValueType() const override { return typeid(T); }

  // Stores the value and makes the entry valid.
  void SetValue(const T& value) {
    value_ = value;
    valid_ = true;
  }

  // Copies the value out when the entry is valid; otherwise leaves *value alone.
  bool TryGetValue(T* value) const {
    if (!valid_) return false;
    *value = value_;
    return true;
  }

  // Whether writing `value` would change nothing: only a valid entry whose
  // value equals it to 14 decimal places.
  bool IsSameValue(double value) const
    requires std::same_as<T, double>
  {
    return valid_ && EqualToFourteenPlaces(value_, value);
  }

 private:
  T value_{};
  bool valid_ = false;
};

class CAttributeCache {
 public:
  // The entry of `key` for values of type T; a key without an entry gets a
  // new, invalid one. A key whose entry holds another type is refused with
  // HResultError(E_UNEXPECTED) and the entry stays as it was: a key has one
  // type for good, and a clash is a fault of the caller, surfaced as a failed
  // call rather than a silently replaced entry (which would leave earlier
  // references dangling). Out of memory throws std::bad_alloc.
  // The reference stays valid until the cache is cleared or destroyed.
  template <class T>
  CCacheEntry<T>& GetOrCreate(std::wstring_view key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
      it = entries_.emplace(std::wstring(key), std::make_unique<CCacheEntry<T>>()).first;
    } else if (it->second->ValueType() != typeid(T)) {
      throw HResultError(E_UNEXPECTED);
    }
    return static_cast<CCacheEntry<T>&>(*it->second);
  }

  // The entry of `key` (compared exactly), or null; never creates one.
  ICacheEntry* Find(std::wstring_view key) const;

  // The entry of `key` when it holds values of type T, else null.
  template <class T>
  CCacheEntry<T>* Find(std::wstring_view key) const {
    ICacheEntry* entry = Find(key);
    return entry != nullptr && entry->ValueType() == typeid(T) ? static_cast<CCacheEntry<T>*>(entry) : nullptr;
  }

  // Invalidates every entry of this cache (not of other nodes).
  void InvalidateAll();
  // Deletes every entry; later uses start from fresh, invalid entries.
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }

 private:
  std::map<std::wstring, std::unique_ptr<ICacheEntry>, std::less<>> entries_;
};
