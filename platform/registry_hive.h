// CRegistryHive: one hive in memory, with its text form. Internal to the
// registry; the file handling and the merged view live in registry.cpp.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com_types.h"

namespace detail {

class CRegistryHive {
 public:
  // Reads the text form; E_REGISTRY_CORRUPT when it is not one.
  static HRESULT Parse(std::string_view text, CRegistryHive* out);
  // The text form: pure ASCII, one line per key and per value.
  std::string Serialize() const;

  bool HasKey(std::wstring_view path) const;
  // The names of the key's direct subkeys, as they were written, in
  // case-folded order; none when the key is missing.
  std::vector<std::wstring> SubkeyNames(std::wstring_view path) const;
  // Null when the key or the value is missing.
  const std::wstring* FindValue(std::wstring_view path, std::wstring_view name) const;

  // The edits expect a valid path (see IsValidKeyPath).
  void SetString(std::wstring_view path, std::wstring_view name, std::wstring_view data);
  void DeleteTree(std::wstring_view path);
  void DeleteLeafKey(std::wstring_view path);

  // "" or components joined by single '\', none of them empty.
  static bool IsValidKeyPath(std::wstring_view path);

 private:
  struct Value {
    std::wstring name;
    std::wstring data;
  };
  struct Key {
    std::wstring path;
    std::vector<Value> values;  // in the order they were first set
    // Case-folded name -> position in values.
    std::unordered_map<std::wstring, size_t> value_index;
  };

  // Creates the key and every key above it; returns the key.
  Key& Ensure(std::wstring_view path);
  // Sets the value of that name in any case; a new name goes last.
  static void SetValue(Key* key, std::wstring_view name, std::wstring_view data);
  bool HasSubkeys(const std::wstring& folded) const;

  std::map<std::wstring, Key> keys_;  // by case-folded path; "" is the root
};

}  // namespace detail
