// The registration data of the module, applied under the classes key of the
// machine or the user. Placeholders: %APPID%, %CLSID%, %LIBID%, the module's
// full path %MODULE%, its file name %MODULEFILE% and its folder %MODULEDIR%.
#pragma once

#include <span>
#include <string_view>

#include "platform/guid.h"
#include "quobel_type_library.h"

// The application identifier of the module.
inline constexpr GUID APPID_QuobelLib = {0x5C0B7A23, 0x3E4D, 0x4F6A, {0x9B, 0x12, 0x6D, 0x84, 0x2E, 0x91, 0xC3, 0x57}};

struct RegistryScriptRow {
  std::wstring_view key;
  std::wstring_view name;  // "" is the key's default value
  std::wstring_view data;
};

// What a script sets, and what unregistration takes away again: whole trees,
// then keys that go only when nothing is left below them. The keys "AppID" and
// "CLSID" above the entries are never removed.
struct RegistryScript {
  std::span<const RegistryScriptRow> rows;
  std::span<const std::wstring_view> removed_trees;
  std::span<const std::wstring_view> removed_if_empty;
};

namespace detail {

inline constexpr RegistryScriptRow kModuleRows[] = {
    {L"AppID\\%APPID%", L"", L"QuobelLib"},
    {L"AppID\\%MODULEFILE%", L"AppID", L"%APPID%"},
};
inline constexpr std::wstring_view kModuleRemoved[] = {L"AppID\\%APPID%", L"AppID\\%MODULEFILE%"};

inline constexpr RegistryScriptRow kClassRows[] = {
    {L"Quobel.Quobel.1", L"", L"Quobel Class"},
    {L"Quobel.Quobel.1\\CLSID", L"", L"%CLSID%"},
    {L"Quobel.Quobel", L"", L"Quobel Class"},
    {L"Quobel.Quobel\\CLSID", L"", L"%CLSID%"},
    {L"Quobel.Quobel\\CurVer", L"", L"Quobel.Quobel.1"},
    {L"CLSID\\%CLSID%", L"", L"Quobel Class"},
    {L"CLSID\\%CLSID%", L"AppID", L"%APPID%"},
    {L"CLSID\\%CLSID%\\ProgID", L"", L"Quobel.Quobel.1"},
    {L"CLSID\\%CLSID%\\VersionIndependentProgID", L"", L"Quobel.Quobel"},
    {L"CLSID\\%CLSID%\\InprocServer32", L"", L"%MODULE%"},
    {L"CLSID\\%CLSID%\\InprocServer32", L"ThreadingModel", L"Both"},
    {L"CLSID\\%CLSID%\\TypeLib", L"", L"%LIBID%"},
};
inline constexpr std::wstring_view kClassRemoved[] = {L"Quobel.Quobel.1", L"Quobel.Quobel", L"CLSID\\%CLSID%"};

// The type library lives in the module itself.
inline constexpr RegistryScriptRow kTypeLibraryRows[] = {
    {L"TypeLib\\%LIBID%\\1.0", L"", kQuobelLibHelpString},
    {L"TypeLib\\%LIBID%\\1.0\\FLAGS", L"", L"0"},
    {L"TypeLib\\%LIBID%\\1.0\\0\\linux", L"", L"%MODULE%"},
    {L"TypeLib\\%LIBID%\\1.0\\HELPDIR", L"", L"%MODULEDIR%"},
};
inline constexpr std::wstring_view kTypeLibraryRemoved[] = {L"TypeLib\\%LIBID%\\1.0"};
inline constexpr std::wstring_view kTypeLibraryRemovedIfEmpty[] = {L"TypeLib\\%LIBID%"};

}  // namespace detail

// The module's own entries (AppID).
inline constexpr RegistryScript kModuleScript = {detail::kModuleRows, detail::kModuleRemoved, {}};
// The class Quobel with its ProgIDs.
inline constexpr RegistryScript kClassScript = {detail::kClassRows, detail::kClassRemoved, {}};
// The type library.
inline constexpr RegistryScript kTypeLibraryScript = {detail::kTypeLibraryRows, detail::kTypeLibraryRemoved,
                                                      detail::kTypeLibraryRemovedIfEmpty};
