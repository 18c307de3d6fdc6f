/*
 * Holds one hive in memory as a tree of keys and values, and converts it to and from the
 * line-based hive text. Every key and value is an Entry in one vector, addressed by index, and its
 * name and data are offsets into one character pool that changes only append to; removed entries
 * are marked dead, not erased. Each entry lists its children newest first through first and next,
 * and a parent past kScanMost children also has them in an open-addressed hash index. Parse fills
 * a fresh hive through ReadLines, Serialize walks the tree back to text, and the path methods all
 * go through FindKey, Ensure and FindChild.
 */
#include "platform/registry_hive.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/case_fold.h"
#include "platform/registry.h"

namespace detail {
namespace {

// The first line of the text must be exactly this; anything else is Malformed.
constexpr std::string_view kHeader = "vqregistry 1";
constexpr char kHex[] = "0123456789ABCDEF";

// Unescape applies the same test to raw bytes, so a literal '=' or any byte of 0x80 or above makes
// a line Malformed.
bool NeedsEscape(uint32_t c) { return c < 0x20 || c >= 0x7F || c == '%' || c == '='; }

void AppendHex(std::string* out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out->push_back(kHex[(value >> shift) & 0xF]);
}

// Everything outside printable ASCII, and the two marker characters, becomes
// "%XX" (up to U+00FF) or "%uXXXXXXXX", so the file is plain ASCII.
void AppendEscaped(std::string* out, std::wstring_view text) {
  // For example '=' becomes "%3D", U+00E9 becomes "%E9" and U+4E2D becomes "%u00004E2D".
  for (const wchar_t ch : text) {
    const auto c = static_cast<uint32_t>(ch);
    if (!NeedsEscape(c)) {
      out->push_back(static_cast<char>(c));
    } else if (c <= 0xFF) {
      out->push_back('%');
      AppendHex(out, c, 2);
    } else {
      out->append("%u");
      AppendHex(out, c, 8);
    }
  }
}

bool ReadHex(std::string_view text, size_t pos, int digits, uint32_t* value) {
  // Only uppercase digits, as AppendHex writes them, are taken; a lowercase or truncated escape
  // fails.
  if (pos + digits > text.size()) return false;
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = text[pos + i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

bool Unescape(std::string_view text, std::wstring* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (NeedsEscape(c)) return false;
      out->push_back(static_cast<wchar_t>(c));
      ++i;
      continue;
    }
    const bool wide = i + 1 < text.size() && text[i + 1] == 'u';
    const size_t start = i + (wide ? 2 : 1);
    const int digits = wide ? 8 : 2;
    uint32_t value = 0;
    if (!ReadHex(text, start, digits, &value)) return false;
    out->push_back(static_cast<wchar_t>(value));
    i = start + digits;
  }
  return true;
}

// Calls `step` with each component of a non-empty path in turn, empty ones
// included, until it returns false.
template <class Step>
void ForEachComponent(std::wstring_view path, Step step) {
  if (path.empty()) return;
  for (size_t start = 0;; ) {
    const size_t end = std::min(path.find(L'\\', start), path.size());
    if (!step(path.substr(start, end - start)) || end == path.size()) return;
    start = end + 1;
  }
}

bool FoldedLess(std::wstring_view a, std::wstring_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](wchar_t x, wchar_t y) { return FoldCase(x) < FoldCase(y); });
}

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// One seed per process, from the clock and where the stack lies, so that a
// hive written to pile its names onto one slot of the index works in no other
// process.
uint64_t ProcessSeed() {
  static const uint64_t seed = [] {
    const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return Mix(now ^ reinterpret_cast<uintptr_t>(&now));
  }();
  return seed;
}

// A key of few subkeys and values has them found along its list, which
// spares the index the long chains of a deep hive; past this many they go
// into the index, and stay there.
constexpr uint32_t kScanMost = 8;

}  // namespace

CRegistryHive::CRegistryHive() : seed_(ProcessSeed()) {}

HiveFault CRegistryHive::CheckKeyPath(std::wstring_view path) {
  HiveFault fault = HiveFault::None;
  size_t depth = 0;
  ForEachComponent(path, [&](std::wstring_view name) {
    // Tested in this order, so an empty component (two backslashes in a row) is Malformed, and
    // only components that pass the length test count towards the depth: the 513th such component
    // gives KeyPathTooDeep.
    fault = name.empty()                             ? HiveFault::Malformed
            : name.size() > kRegistryMaxKeyNameChars ? HiveFault::KeyNameTooLong
            : ++depth > kRegistryMaxKeyDepth         ? HiveFault::KeyPathTooDeep
                                                     : HiveFault::None;
    return fault == HiveFault::None;
  });
  return fault;
}

uint32_t CRegistryHive::Store(std::wstring_view text) {
  // Offsets and sizes are 32-bit, so a pool that would pass UINT32_MAX characters throws instead
  // of wrapping.
  if (text.size() > UINT32_MAX - chars_.size()) throw std::length_error("registry hive");
  const auto at = static_cast<uint32_t>(chars_.size());
  chars_.append(text);
  return at;
}

uint32_t CRegistryHive::Hash(uint32_t parent, bool is_value, std::wstring_view name) const {
  // Parent and kind go into the hash, so equal names under other parents, or a value named like a
  // subkey, spread apart; case folding makes names that differ only in case hash alike.
  uint64_t h = seed_ ^ (uint64_t{parent} << 1 | (is_value ? 1 : 0));
  for (const wchar_t c : name) h = (h ^ static_cast<uint32_t>(FoldCase(c))) * 0x100000001B3ull;
  return static_cast<uint32_t>(Mix(h));
}

bool CRegistryHive::Matches(uint32_t entry, bool is_value, std::wstring_view name) const {
  const Entry& e = entries_[entry];
  return e.alive && e.is_value == is_value && EqualsIgnoreCase(NameOf(entry), name);
}

uint32_t CRegistryHive::FindChild(uint32_t parent, bool is_value, std::wstring_view name) const {
  const Entry& above = entries_[parent];
  if (!above.indexed) {
    for (uint32_t child = above.first; child != kNone; child = entries_[child].next) {
      if (Matches(child, is_value, name)) return child;
    }
    return kNone;
  }
  const uint32_t hash = Hash(parent, is_value, name);
  const size_t mask = index_.size() - 1;
  // Linear probing ends at an empty slot, which the load bound in Index ensures exists; slots of
  // removed entries remain and fail Matches, and the parent test rejects equal hashes from other
  // parents.
  for (size_t at = hash & mask; index_[at].entry != 0; at = (at + 1) & mask) {
    const uint32_t entry = index_[at].entry - 1;
    if (index_[at].hash == hash && entries_[entry].parent == parent && Matches(entry, is_value, name)) return entry;
  }
  return kNone;
}

// Slot.entry holds the entry index plus one, so 0 is a free slot; the mask needs a power-of-two
// size, which GrowIndex keeps (64, then doubling).
void CRegistryHive::PlaceInIndex(Slot slot) {
  const size_t mask = index_.size() - 1;
  size_t at = slot.hash & mask;
  while (index_[at].entry != 0) at = (at + 1) & mask;
  index_[at] = slot;
  ++indexed_;
}

// Twice the size; the slots keep their hashes, so no entry is read again.
void CRegistryHive::GrowIndex() {
  const auto old = std::exchange(index_, decltype(index_)(std::max<size_t>(64, index_.size() * 2)));
  indexed_ = 0;
  for (const Slot slot : old) {
    if (slot.entry != 0) PlaceInIndex(slot);
  }
}

void CRegistryHive::Index(uint32_t entry) {
  // At most three quarters of the slots are used: with 64 slots 48 fit, and a 49th ((48+1)*4 = 196
  // > 192) first grows the index to 128. indexed_ also counts slots of removed entries.
  if ((indexed_ + 1) * 4 > index_.size() * 3) GrowIndex();
  const Entry& e = entries_[entry];
  PlaceInIndex({entry + 1, Hash(e.parent, e.is_value, NameOf(entry))});
}

uint32_t CRegistryHive::AddChild(uint32_t parent, bool is_value, std::wstring_view name) {
  // Indices stay below kNone, the marker for no entry in first, next and lookups.
  if (entries_.size() >= kNone) throw std::length_error("registry hive");
  const auto entry = static_cast<uint32_t>(entries_.size());
  Entry added;
  added.parent = parent;
  added.is_value = is_value;
  added.name_at = Store(name);
  added.name_size = static_cast<uint32_t>(name.size());
  added.next = entries_[parent].first;
  entries_.push_back(added);
  // Taken only after push_back, which may move the vector's storage.
  Entry& above = entries_[parent];
  above.first = entry;
  if (above.indexed) {
    Index(entry);
  } else if (++above.children > kScanMost) {
    above.indexed = true;
    for (uint32_t child = above.first; child != kNone; child = entries_[child].next) Index(child);
  }
  return entry;
}

uint32_t CRegistryHive::FindKey(std::wstring_view path) const {
  // With no entries even the root is missing, so every path gives kNone; HasKey still treats the
  // empty path as present.
  uint32_t key = entries_.empty() ? kNone : kRoot;
  ForEachComponent(path, [&](std::wstring_view name) {
    if (key != kNone) key = FindChild(key, false, name);
    return key != kNone;
  });
  return key;
}

// Below a key just made nothing is looked for: it has no subkeys yet.
uint32_t CRegistryHive::Ensure(std::wstring_view path) {
  if (entries_.empty()) entries_.emplace_back();
  uint32_t key = kRoot;
  bool made = false;
  ForEachComponent(path, [&](std::wstring_view name) {
    const uint32_t found = made ? kNone : FindChild(key, false, name);
    made = found == kNone;
    key = made ? AddChild(key, false, name) : found;
    return true;
  });
  return key;
}

bool CRegistryHive::HasChild(uint32_t key, bool is_value) const {
  for (uint32_t child = entries_[key].first; child != kNone; child = entries_[child].next) {
    if (entries_[child].is_value == is_value) return true;
  }
  return false;
}

std::vector<uint32_t> CRegistryHive::SortedSubkeys(uint32_t key) const {
  std::vector<uint32_t> subkeys;
  for (uint32_t child = entries_[key].first; child != kNone; child = entries_[child].next) {
    if (!entries_[child].is_value) subkeys.push_back(child);
  }
  // Case-folded order makes the file and the listed names independent of the order in which keys
  // were added.
  std::sort(subkeys.begin(), subkeys.end(), [&](uint32_t a, uint32_t b) { return FoldedLess(NameOf(a), NameOf(b)); });
  return subkeys;
}

// In the order they were first set: the list holds the newest first.
std::vector<uint32_t> CRegistryHive::ValuesInOrder(uint32_t key) const {
  std::vector<uint32_t> values;
  for (uint32_t child = entries_[key].first; child != kNone; child = entries_[child].next) {
    if (entries_[child].is_value) values.push_back(child);
  }
  std::reverse(values.begin(), values.end());
  return values;
}

bool CRegistryHive::HasKey(std::wstring_view path) const { return path.empty() || FindKey(path) != kNone; }

std::vector<std::wstring> CRegistryHive::SubkeyNames(std::wstring_view path) const {
  std::vector<std::wstring> names;
  const uint32_t key = FindKey(path);
  if (key == kNone) return names;
  for (const uint32_t subkey : SortedSubkeys(key)) names.emplace_back(NameOf(subkey));
  return names;
}

std::optional<std::wstring_view> CRegistryHive::FindValue(std::wstring_view path, std::wstring_view name) const {
  const uint32_t key = FindKey(path);
  const uint32_t value = key == kNone ? kNone : FindChild(key, true, name);
  if (value == kNone) return std::nullopt;
  // The view points into chars_, so it is valid only until the next change to this hive or its
  // end.
  return Chars(entries_[value].data_at, entries_[value].data_size);
}

// The name keeps the spelling it was first set with.
void CRegistryHive::SetValue(uint32_t key, std::wstring_view name, std::wstring_view data) {
  // A value matched without regard to case keeps its entry, spelling and place; its old data stays
  // in the pool, unreferenced.
  uint32_t value = FindChild(key, true, name);
  if (value == kNone) value = AddChild(key, true, name);
  const uint32_t at = Store(data);
  entries_[value].data_at = at;
  entries_[value].data_size = static_cast<uint32_t>(data.size());
}

void CRegistryHive::SetString(std::wstring_view path, std::wstring_view name, std::wstring_view data) {
  SetValue(Ensure(path), name, data);
}

void CRegistryHive::Remove(uint32_t key) {
  // Needs a live non-root key; the walk finds the link that points at it in the parent's list and
  // splices it out.
  Entry& above = entries_[entries_[key].parent];
  uint32_t* link = &above.first;
  while (*link != key) link = &entries_[*link].next;
  *link = entries_[key].next;
  // Only unindexed parents count children; an indexed parent stays indexed, and the key's slot
  // stays in the index, screened out by alive.
  if (!above.indexed) --above.children;
  // The subtree is marked dead with an explicit stack, not recursion; nothing is freed.
  std::vector<uint32_t> dying{key};
  while (!dying.empty()) {
    const uint32_t entry = dying.back();
    dying.pop_back();
    entries_[entry].alive = false;
    for (uint32_t child = entries_[entry].first; child != kNone; child = entries_[child].next) dying.push_back(child);
  }
}

void CRegistryHive::DeleteTree(std::wstring_view path) {
  if (path.empty()) {
    *this = CRegistryHive();
    return;
  }
  const uint32_t key = FindKey(path);
  if (key != kNone) Remove(key);
}

void CRegistryHive::DeleteLeafKey(std::wstring_view path) {
  // The root is never removed here; a key with values but no subkeys goes together with its
  // values.
  const uint32_t key = path.empty() ? kNone : FindKey(path);
  if (key != kNone && !HasChild(key, false)) Remove(key);
}

// Depth first, subkeys in case-folded order. The recursion goes as deep as
// the hive, which the bound on key paths keeps to kRegistryMaxKeyDepth.
void CRegistryHive::AppendKey(uint32_t key, std::string* path, std::string* text) const {
  const std::vector<uint32_t> subkeys = SortedSubkeys(key);
  const std::vector<uint32_t> values = ValuesInOrder(key);
  // A key with subkeys but no values needs no line, since reading any K line below it recreates it
  // through Ensure: a lone value x=1 under A\B gives "K ", "K A\B" and "V x=1", and nothing for A.
  if (key == kRoot || subkeys.empty() || !values.empty()) {
    text->append("K ").append(*path).push_back('\n');
    for (const uint32_t child : values) {
      const Entry& value = entries_[child];
      text->append("V ");
      AppendEscaped(text, NameOf(child));
      text->push_back('=');
      AppendEscaped(text, Chars(value.data_at, value.data_size));
      text->push_back('\n');
    }
  }
  for (const uint32_t subkey : subkeys) {
    const size_t length = path->size();
    // Escaped names are joined by a raw backslash; the path is cut back after each subtree, so
    // every sibling starts from its parent's path.
    if (key != kRoot) path->push_back('\\');
    AppendEscaped(path, NameOf(subkey));
    AppendKey(subkey, path, text);
    path->resize(length);
  }
}

std::string CRegistryHive::Serialize() const {
  std::string text(kHeader);
  text.push_back('\n');
  std::string path;
  if (!entries_.empty()) AppendKey(kRoot, &path, &text);
  return text;
}

HRESULT CRegistryHive::Parse(std::string_view text, CRegistryHive* out, HiveFault* fault) {
  // Reads into a local hive, so *out changes only on success; fault may be null.
  CRegistryHive hive;
  const HiveFault found = hive.ReadLines(text);
  if (fault) *fault = found;
  if (found != HiveFault::None) return E_REGISTRY_CORRUPT;
  *out = std::move(hive);
  return S_OK;
}

HiveFault CRegistryHive::ReadLines(std::string_view text) {
  const size_t first_end = text.find('\n');
  if (text.substr(0, first_end) != kHeader) return HiveFault::Malformed;
  // Each character stored comes from a byte of its own, and each entry from
  // a key name or a value line: room for all at once, and no growth.
  chars_.reserve(text.size());
  entries_.reserve(1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\\') +
                                           std::count(text.begin(), text.end(), '\n')));
  uint32_t current = kNone;
  std::wstring a, b;
  size_t pos = first_end == std::string_view::npos ? text.size() : first_end + 1;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Each line is a kind letter, a space and the body; an empty line in the middle is Malformed,
    // while a final newline just ends the loop.
    if (line.size() < 2 || line[1] != ' ') return HiveFault::Malformed;
    const std::string_view body = line.substr(2);
    if (line[0] == 'K') {
      if (!Unescape(body, &a)) return HiveFault::Malformed;
      // The same bounds as a change apply, and the root's line "K " passes as the empty path.
      if (const HiveFault fault = CheckKeyPath(a); fault != HiveFault::None) return fault;
      current = Ensure(a);
    } else if (line[0] == 'V' && current != kNone) {
      const size_t eq = body.find('=');
      if (eq == std::string_view::npos || !Unescape(body.substr(0, eq), &a) || !Unescape(body.substr(eq + 1), &b)) {
        return HiveFault::Malformed;
      }
      SetValue(current, a, b);
    } else {
      return HiveFault::Malformed;
    }
  }
  return HiveFault::None;
}

}  // namespace detail
