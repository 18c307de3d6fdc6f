// CRegistryHive: one hive in memory, with its text form. Internal to the
// registry; the file handling and the merged view live in registry.cpp.
//
// The hive is a tree: each key and each value is one entry that holds its own
// name only, so memory and the time of a load stay linear in the text however
// deep its keys. Names and data lie in one shared buffer; an entry is found
// from its parent and its case-folded name along the parent's list or, for a
// parent of many, through one hash table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_types.h"
#include "platform/large_buffer_allocator.h"

namespace detail {

// Why a hive's text or a key path is refused.
enum class HiveFault {
  None,
  Malformed,       // not the text form, or a path with an empty component
  KeyNameTooLong,  // a component past kRegistryMaxKeyNameChars
  KeyPathTooDeep,  // more components than kRegistryMaxKeyDepth
};

class CRegistryHive {
 public:
  CRegistryHive();

  // Reads the text form; E_REGISTRY_CORRUPT when it is not one, with the
  // cause in *fault when asked.
  static HRESULT Parse(std::string_view text, CRegistryHive* out, HiveFault* fault = nullptr);
  // The text form: pure ASCII, one line per key that holds values or no
  // subkeys (and the root's), each followed by one line per value. The keys
  // above a line's key are implied, so the text grows with the hive, never
  // with the square of its depth.
  std::string Serialize() const;

  bool HasKey(std::wstring_view path) const;
  // The names of the key's direct subkeys, as they were written, in
  // case-folded order; none when the key is missing.
  std::vector<std::wstring> SubkeyNames(std::wstring_view path) const;
  // Empty when the key or the value is missing.
  std::optional<std::wstring_view> FindValue(std::wstring_view path, std::wstring_view name) const;

  // The edits expect a valid path (see IsValidKeyPath).
  void SetString(std::wstring_view path, std::wstring_view name, std::wstring_view data);
  void DeleteTree(std::wstring_view path);
  void DeleteLeafKey(std::wstring_view path);

  // "" or components joined by single '\', none of them empty, within the
  // bounds on names and depth.
  static HiveFault CheckKeyPath(std::wstring_view path);
  static bool IsValidKeyPath(std::wstring_view path) { return CheckKeyPath(path) == HiveFault::None; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr uint32_t kRoot = 0;

  // A key, or a value of the key `parent`. A removed entry stays, dead, until
  // the hive goes.
  struct Entry {
    uint32_t parent = kNone;
    uint32_t name_at = 0, name_size = 0;  // in chars_
    uint32_t data_at = 0, data_size = 0;  // a value's data
    uint32_t first = kNone;  // a key's subkeys and values, the newest first
    uint32_t next = kNone;  // the next of the parent's subkeys and values
    uint8_t children = 0;  // subkeys and values, counted until they are indexed
    bool is_value = false;
    bool alive = true;
    bool indexed = false;  // its subkeys and values are found through the index
  };
  static_assert(sizeof(Entry) == 32);  // the bulk of a hive's memory

  std::wstring_view Chars(uint32_t at, uint32_t size) const { return std::wstring_view(chars_).substr(at, size); }
  std::wstring_view NameOf(uint32_t entry) const { return Chars(entries_[entry].name_at, entries_[entry].name_size); }
  uint32_t Store(std::wstring_view text);

  HiveFault ReadLines(std::string_view text);

  // A slot of the index: the entry (plus one; 0 when free) and its hash,
  // which places it and spares a look at entries of other hashes.
  struct Slot {
    uint32_t entry = 0;
    uint32_t hash = 0;
  };

  uint32_t Hash(uint32_t parent, bool is_value, std::wstring_view name) const;
  uint32_t FindChild(uint32_t parent, bool is_value, std::wstring_view name) const;
  // A new child of the parent, first in its list.
  uint32_t AddChild(uint32_t parent, bool is_value, std::wstring_view name);
  bool Matches(uint32_t entry, bool is_value, std::wstring_view name) const;
  void PlaceInIndex(Slot slot);
  void GrowIndex();
  void Index(uint32_t entry);

  // The key, or kNone when it is missing.
  uint32_t FindKey(std::wstring_view path) const;
  // Creates the key and every key above it; returns the key.
  uint32_t Ensure(std::wstring_view path);
  // Sets the value of that name in any case; a new name goes last.
  void SetValue(uint32_t key, std::wstring_view name, std::wstring_view data);
  bool HasChild(uint32_t key, bool is_value) const;
  std::vector<uint32_t> SortedSubkeys(uint32_t key) const;
  std::vector<uint32_t> ValuesInOrder(uint32_t key) const;
  // Unlinks the key from its parent; it and everything below it die.
  void Remove(uint32_t key);
  void AppendKey(uint32_t key, std::string* path, std::string* text) const;

  std::vector<Entry, LargeBufferAllocator<Entry>> entries_;  // the root first; none in an empty hive
  std::basic_string<wchar_t, std::char_traits<wchar_t>, LargeBufferAllocator<wchar_t>> chars_;
  std::vector<Slot, LargeBufferAllocator<Slot>> index_;  // open addressing, at most three quarters full
  size_t indexed_ = 0;  // dead entries included
  uint64_t seed_ = 0;
};

}  // namespace detail
