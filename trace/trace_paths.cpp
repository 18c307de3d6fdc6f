/*
 * Turns trace file and stylesheet names from wide text into UTF-8 paths. Every name ends in
 * MakePath, which refuses a control character before any conversion, places a relative name under
 * the given folder with JoinPath, and refuses a result of kMaxPathBytes bytes or more.
 * ResolveTraceFileName and TraceStylesheetPath first add an extension through WithExtension, while
 * DefaultTraceFileName builds its own name from an identifier, a timestamp and an attempt number.
 * TraceComponentsFolder finds the stylesheet folder from a registry value, and FileUri
 * percent-encodes a finished path.
 */
#include "trace/trace_paths.h"

#include <cstdio>

#include "platform/case_fold.h"
#include "trace/trace_file.h"
#include "trace/trace_xml_text.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "resources/version_info.h"

namespace {

bool IsControl(wchar_t c) {
  const auto code = static_cast<char32_t>(c);
  // Besides C0 controls, DEL and the C1 range, any code XML 1.0 forbids counts as well, such as
  // U+FFFE.
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || !IsXmlChar(code);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // A separator is added only when the folder lacks one, and an empty folder adds none: ("/tmp",
  // "a.xml") and ("/tmp/", "a.xml") both give "/tmp/a.xml".
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// A path from wide text: refused when it holds a control character or is too
// long for the system.
TraceFileResult MakePath(std::wstring_view name, std::string_view folder, std::string* path) {
  // The wide name is checked before conversion, so no control character reaches the path.
  for (const wchar_t c : name) {
    if (IsControl(c)) return kTraceRefusedControlCharacter;
  }
  const std::string bytes = Utf8FromWide(name);
  *path = IsAbsoluteTraceName(name) ? bytes : JoinPath(folder, bytes);
  // The limit applies to the joined path in bytes, so a short name under a long folder can be
  // refused too.
  return path->size() >= kMaxPathBytes ? kTraceRefusedNameTooLong : kTraceFileOk;
}

// The name with `extension` appended unless its last component already ends
// with it (any case).
std::wstring WithExtension(std::wstring_view name, std::wstring_view extension) {
  // Only the last component's extension counts: "logs.xml/run" gets ".xml" appended, while
  // "run.XML" stays as it is.
  const size_t slash = name.rfind(L'/');
  const std::wstring_view last = slash == std::wstring_view::npos ? name : name.substr(slash + 1);
  const size_t dot = last.rfind(L'.');
  std::wstring result(name);
  if (dot == std::wstring_view::npos || !EqualsIgnoreCase(last.substr(dot), extension)) result.append(extension);
  return result;
}

}  // namespace

TraceFileResult TraceCurrentDirectory(std::string* folder) {
  // CurrentDirectory returns an errno value that is nonzero on failure, and it becomes the
  // result's HRESULT.
  if (const int error = CurrentDirectory(folder)) {
    return {TraceFileErrorFromErrno(error).hr, "the current folder cannot be read"};
  }
  return kTraceFileOk;
}

// Only a leading '/' makes a name absolute.
bool IsAbsoluteTraceName(std::wstring_view name) { return !name.empty() && name.front() == L'/'; }

std::wstring PrintableTraceName(std::wstring_view name) {
  std::wstring shown(name);
  for (wchar_t& c : shown) {
    // Each replaced unit is one '?', so the shown name keeps its length.
    if (IsControl(c)) c = L'?';
  }
  return shown;
}

TraceFileResult ResolveTraceFileName(std::wstring_view name, std::string_view folder, std::string* path) {
  return MakePath(WithExtension(name, L".xml"), folder, path);
}

TraceFileResult DefaultTraceFileName(std::wstring_view identifier, const TraceLocalTime& time, int attempt,
                                     std::string_view folder, std::string* path) {
  char stamp[64];
  // The stamp has fixed-width numeric fields in narrow text and is widened char by char below,
  // since it holds only digits, '-' and '_'.
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  std::wstring name(identifier);
  for (const char* c = stamp; *c; ++c) name.push_back(static_cast<wchar_t>(*c));
  // The first attempt carries no number; attempt 3 ends in "_3.xml".
  if (attempt > 1) name.append(L"_").append(std::to_wstring(attempt));
  name.append(L".xml");
  return MakePath(name, folder, path);
}

std::optional<std::string> TraceComponentsFolder() {
  std::wstring root;
  // A missing or empty root value means there is no components folder, so a stylesheet is then
  // found only by a name with a folder part.
  if (FAILED(RegistryGetString(RegistryHive::LocalMachine, L"SOFTWARE\\IVI", L"IviStandardRootDir", &root)) ||
      root.empty()) {
    return std::nullopt;
  }
  const std::string components = JoinPath(Utf8FromWide(root), "Components");
  const std::string company = JoinPath(components, Utf8FromWide(ModuleVersionString(L"CompanyName")));
  // The driver module's company name picks the subfolder, but only when that folder exists on
  // disk; the fallback subfolder is used without a check.
  return IsDirectory(company) ? company : JoinPath(components, "Skelmond");
}

std::optional<std::string> TraceStylesheetPath(std::wstring_view transform,
                                               const std::optional<std::string>& components,
                                               std::string_view folder) {
  std::string path;
  // Any '/' marks a name with a folder part, which is used with no extension added.
  if (transform.find(L'/') != std::wstring_view::npos) {
    if (MakePath(transform, folder, &path).Failed()) return std::nullopt;
    return path;
  }
  if (!components) return std::nullopt;
  // An empty setting means "trace.xslt", and "style" becomes "style.xslt".
  const std::wstring name = WithExtension(transform.empty() ? L"trace.xslt" : transform, L".xslt");
  if (MakePath(name, *components, &path).Failed()) return std::nullopt;
  // A relative components folder is taken from the current directory too.
  if (path.front() != '/') path = JoinPath(folder, path);
  return path;
}

std::string FileUri(std::string_view absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute_path) {
    const auto byte = static_cast<unsigned char>(c);
    // Unreserved characters and '/' stay; every other byte, including each byte of a multibyte
    // UTF-8 character, becomes %XX in upper-case hex, so a space becomes "%20".
    const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (keep) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 0xF]);
    }
  }
  return uri;
}
