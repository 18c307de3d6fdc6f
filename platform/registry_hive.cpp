#include "platform/registry_hive.h"

#include <cstdint>

#include "platform/case_fold.h"
#include "platform/registry.h"

namespace detail {
namespace {

constexpr std::string_view kHeader = "vqregistry 1";
constexpr char kHex[] = "0123456789ABCDEF";

bool NeedsEscape(uint32_t c) { return c < 0x20 || c >= 0x7F || c == '%' || c == '='; }

void AppendHex(std::string* out, uint32_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out->push_back(kHex[(value >> shift) & 0xF]);
}

// Everything outside printable ASCII, and the two marker characters, becomes
// "%XX" (up to U+00FF) or "%uXXXXXXXX", so the file is plain ASCII.
void AppendEscaped(std::string* out, std::wstring_view text) {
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

}  // namespace

bool CRegistryHive::IsValidKeyPath(std::wstring_view path) {
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t end = path.find(L'\\', start);
    if (end == start || start == path.size()) return false;
    if (end == std::wstring_view::npos) return true;
    start = end + 1;
  }
}

CRegistryHive::Key& CRegistryHive::Ensure(std::wstring_view path) {
  for (size_t end = path.find(L'\\'); end != std::wstring_view::npos; end = path.find(L'\\', end + 1)) {
    const std::wstring_view above = path.substr(0, end);
    keys_.try_emplace(FoldCase(above), Key{std::wstring(above), {}, {}});
  }
  keys_.try_emplace(std::wstring(), Key{});
  return keys_.try_emplace(FoldCase(path), Key{std::wstring(path), {}, {}}).first->second;
}

bool CRegistryHive::HasKey(std::wstring_view path) const { return path.empty() || keys_.count(FoldCase(path)) != 0; }

std::vector<std::wstring> CRegistryHive::SubkeyNames(std::wstring_view path) const {
  const std::wstring folded = FoldCase(path);
  const std::wstring prefix = folded.empty() ? folded : folded + L'\\';
  std::vector<std::wstring> names;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    if (it->first.size() == prefix.size() || it->first.find(L'\\', prefix.size()) != std::wstring::npos) continue;
    names.push_back(it->second.path.substr(prefix.size()));
  }
  return names;
}

const std::wstring* CRegistryHive::FindValue(std::wstring_view path, std::wstring_view name) const {
  const auto key = keys_.find(FoldCase(path));
  if (key == keys_.end()) return nullptr;
  const auto found = key->second.value_index.find(FoldCase(name));
  return found == key->second.value_index.end() ? nullptr : &key->second.values[found->second].data;
}

// The name keeps the spelling it was first set with.
void CRegistryHive::SetValue(Key* key, std::wstring_view name, std::wstring_view data) {
  const auto [entry, added] = key->value_index.try_emplace(FoldCase(name), key->values.size());
  if (!added) {
    key->values[entry->second].data.assign(data);
    return;
  }
  try {
    key->values.push_back(Value{std::wstring(name), std::wstring(data)});
  } catch (...) {
    key->value_index.erase(entry);
    throw;
  }
}

void CRegistryHive::SetString(std::wstring_view path, std::wstring_view name, std::wstring_view data) {
  SetValue(&Ensure(path), name, data);
}

// Looked up from the separator on: a sibling such as "a.1" sorts between "a"
// and "a\b".
bool CRegistryHive::HasSubkeys(const std::wstring& folded) const {
  const std::wstring prefix = folded.empty() ? folded : folded + L'\\';
  const auto next = keys_.upper_bound(prefix);
  return next != keys_.end() && next->first.compare(0, prefix.size(), prefix) == 0;
}

void CRegistryHive::DeleteTree(std::wstring_view path) {
  const std::wstring folded = FoldCase(path);
  if (folded.empty()) {
    keys_.clear();
    return;
  }
  const std::wstring prefix = folded + L'\\';
  keys_.erase(folded);
  auto it = keys_.lower_bound(prefix);
  while (it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys_.erase(it);
}

void CRegistryHive::DeleteLeafKey(std::wstring_view path) {
  const std::wstring folded = FoldCase(path);
  if (!folded.empty() && !HasSubkeys(folded)) keys_.erase(folded);
}

std::string CRegistryHive::Serialize() const {
  std::string text(kHeader);
  text.push_back('\n');
  for (const auto& [folded, key] : keys_) {
    text.append("K ");
    AppendEscaped(&text, key.path);
    text.push_back('\n');
    for (const Value& value : key.values) {
      text.append("V ");
      AppendEscaped(&text, value.name);
      text.push_back('=');
      AppendEscaped(&text, value.data);
      text.push_back('\n');
    }
  }
  return text;
}

HRESULT CRegistryHive::Parse(std::string_view text, CRegistryHive* out) {
  CRegistryHive hive;
  const size_t first_end = text.find('\n');
  if (text.substr(0, first_end) != kHeader) return E_REGISTRY_CORRUPT;
  Key* current = nullptr;
  std::wstring a, b;
  size_t pos = first_end == std::string_view::npos ? text.size() : first_end + 1;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() < 2 || line[1] != ' ') return E_REGISTRY_CORRUPT;
    const std::string_view body = line.substr(2);
    if (line[0] == 'K') {
      if (!Unescape(body, &a) || !IsValidKeyPath(a)) return E_REGISTRY_CORRUPT;
      current = &hive.Ensure(a);
    } else if (line[0] == 'V' && current) {
      const size_t eq = body.find('=');
      if (eq == std::string_view::npos || !Unescape(body.substr(0, eq), &a) || !Unescape(body.substr(eq + 1), &b)) {
        return E_REGISTRY_CORRUPT;
      }
      SetValue(current, a, b);
    } else {
      return E_REGISTRY_CORRUPT;
    }
  }
  *out = std::move(hive);
  return S_OK;
}

}  // namespace detail
