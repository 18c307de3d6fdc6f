// The translation between enumeration values and instrument command words.
// A converter holds one table per instrument model (the model "" answers for
// any model without a table of its own); each table maps a value to the word
// that is written and every accepted word back to its value. Converters are
// built once and only read afterwards, so concurrent readers need no lock.
//
// Values cross the type-erased interface as 32-bit integers: a 16-bit table
// (VARIANT_BOOL) is sign-extended, so its -1 stays -1. A value that no entry
// holds is refused rather than narrowed to the table's type.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/model_family_map.h"
#include "driver/name_text.h"
#include "platform/com_types.h"

struct IEnumCommandConverter {
  virtual ~IEnumCommandConverter() = default;
  // The command word of `value` in the table of `model` (or of any model).
  // False when there is no table or the table lacks the value.
  virtual bool ToCommand(std::wstring_view model, LONG value, std::wstring* command) const = 0;
  // The value of `text`, white space at both ends ignored, looked up exactly
  // (case-sensitive) in the table chosen as for ToCommand.
  virtual bool FromCommand(std::wstring_view model, std::wstring_view text, LONG* value) const = 0;
  // Length of the longest word (written or accepted) of all the tables.
  virtual LONG GetMaxLength() const = 0;
};

// One value and its words: the first is written, every one is accepted when
// reading. Used only while a table is built.
template <class T>
struct CEnumCommandEntry {
  T value;
  std::vector<std::wstring_view> words;
};

// Base of everything that belongs to one instrument model ("" = any model).
class CModelBasedType {
 public:
  explicit CModelBasedType(std::wstring model) : model_(std::move(model)) {}
  virtual ~CModelBasedType() = default;

  const std::wstring& ModelName() const { return model_; }
  // Asked when a family's object is about to cover a model that already has
  // an object: true keeps the existing one.
  virtual bool KeepExisting() const { return true; }

 private:
  std::wstring model_;
};

// The table of one model. A later entry overwrites an earlier one in either
// direction when its value or word repeats (so the boolean table reads "1"
// as -1).
template <class T>
class CEnumCommand : public CModelBasedType {
 public:
  CEnumCommand(std::wstring model, std::initializer_list<CEnumCommandEntry<T>> entries)
      : CModelBasedType(std::move(model)) {
    for (const CEnumCommandEntry<T>& entry : entries) {
      const LONG value = static_cast<LONG>(entry.value);
      if (!entry.words.empty()) words_.insert_or_assign(value, std::wstring(entry.words.front()));
      for (std::wstring_view word : entry.words) values_.insert_or_assign(std::wstring(word), value);
    }
  }

  bool ToCommand(LONG value, std::wstring* command) const {
    const auto it = words_.find(value);
    if (it == words_.end()) return false;
    *command = it->second;
    return true;
  }

  bool FromCommand(std::wstring_view word, LONG* value) const {
    const auto it = values_.find(word);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
  }

  LONG MaxWordLength() const {
    size_t longest = 0;
    for (const auto& [word, value] : values_) longest = std::max(longest, word.size());
    return static_cast<LONG>(longest);
  }

 private:
  // Keyed by the 32-bit value, so that a value outside the enumeration never
  // becomes an enumerator.
  std::map<LONG, std::wstring> words_;
  std::map<std::wstring, LONG, std::less<>> values_;
};

// Objects of one kind by model name (exact, case-sensitive). Owns every
// object it keeps.
template <class T>
class CModelBasedMap {
 public:
  // Adds `object` under its model name:
  // - "" or a model the family map knows: that model's object (replacing one
  //   added before);
  // - a family name: the object of every model of the family that has none
  //   yet, or whose existing object does not ask to be kept;
  // - anything else: dropped.
  void Add(std::unique_ptr<T> object, const CModelFamilyMap& families) {
    const std::wstring& name = object->ModelName();
    if (name.empty() || families.IsKnownModel(name)) {
      by_model_.insert_or_assign(name, object.get());
    } else if (const CModelFamilyMap::ModelSet* models = families.FindFamily(name)) {
      for (const std::wstring& model : *models) AddForFamilyModel(model, object.get());
    } else {
      return;
    }
    owned_.push_back(std::move(object));
  }

  // The object of `model`, else that of "", else null.
  const T* Find(std::wstring_view model) const {
    auto it = by_model_.find(model);
    if (it == by_model_.end()) it = by_model_.find(std::wstring_view());
    return it == by_model_.end() ? nullptr : it->second;
  }

  const std::vector<std::unique_ptr<T>>& Owned() const { return owned_; }

 private:
  void AddForFamilyModel(const std::wstring& model, T* object) {
    const auto it = by_model_.find(model);
    if (it == by_model_.end()) {
      by_model_.emplace(model, object);
    } else if (!it->second->KeepExisting()) {
      it->second = object;
    }
  }

  std::map<std::wstring, T*, std::less<>> by_model_;
  std::vector<std::unique_ptr<T>> owned_;
};

template <class T>
class CEnumCommandConverter final : public IEnumCommandConverter {
 public:
  CEnumCommandConverter(const CModelFamilyMap& families, std::initializer_list<CEnumCommand<T>> tables) {
    for (const CEnumCommand<T>& table : tables) tables_.Add(std::make_unique<CEnumCommand<T>>(table), families);
    for (const auto& table : tables_.Owned()) max_length_ = std::max(max_length_, table->MaxWordLength());
  }

  bool ToCommand(std::wstring_view model, LONG value, std::wstring* command) const override {
    const CEnumCommand<T>* table = tables_.Find(model);
    return table != nullptr && table->ToCommand(value, command);
  }

  bool FromCommand(std::wstring_view model, std::wstring_view text, LONG* value) const override {
    const CEnumCommand<T>* table = tables_.Find(model);
    return table != nullptr && table->FromCommand(TrimWhiteSpace(text), value);
  }

  LONG GetMaxLength() const override { return max_length_; }

 private:
  CModelBasedMap<CEnumCommand<T>> tables_;
  LONG max_length_ = 0;
};

// Enumeration value <-> the constant's name in the type library.
struct IEnumNameConverter {
  virtual ~IEnumNameConverter() = default;
  virtual bool ToName(LONG value, std::wstring* name) const = 0;
  // Exact, case-sensitive.
  virtual bool FromName(std::wstring_view name, LONG* value) const = 0;
};

template <class T>
class CEnumNameConverter final : public IEnumNameConverter {
 public:
  struct Entry {
    T value;
    std::wstring_view name;
  };

  explicit CEnumNameConverter(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
      names_.insert_or_assign(static_cast<LONG>(entry.value), std::wstring(entry.name));
      values_.insert_or_assign(std::wstring(entry.name), static_cast<LONG>(entry.value));
    }
  }

  bool ToName(LONG value, std::wstring* name) const override {
    const auto it = names_.find(value);
    if (it == names_.end()) return false;
    *name = it->second;
    return true;
  }

  bool FromName(std::wstring_view name, LONG* value) const override {
    const auto it = values_.find(name);
    if (it == values_.end()) return false;
    *value = it->second;
    return true;
  }

 private:
  std::map<LONG, std::wstring> names_;
  std::map<std::wstring, LONG, std::less<>> values_;
};
