// The module's version information: its binary version and string entries.
#pragma once

#include <string_view>

#include "platform/com_types.h"

inline constexpr USHORT kModuleVersion[4] = {1, 0, 0, 0};

struct VersionEntry {
  std::wstring_view name;
  std::wstring_view value;
};

// "OLESelfRegister" marks a module that registers itself (DllRegisterServer).
inline constexpr VersionEntry kVersionEntries[] = {
    {L"Comments", L"IVI Driver for Quobel"},
    {L"CompanyName", L"Vandrel"},
    {L"FileDescription", L"Quobel Module"},
    {L"FileVersion", L"1, 0, 0, 0"},
    {L"InternalName", L"Quobel"},
    {L"OLESelfRegister", L""},
    {L"OriginalFilename", L"libvqQuobel.so"},
    {L"ProductName", L"Quobel Module"},
    {L"ProductVersion", L"1, 0, 0, 0"},
};

// The string entry of that name ("" when there is none).
constexpr std::wstring_view ModuleVersionString(std::wstring_view name) {
  for (const VersionEntry& entry : kVersionEntries) {
    if (entry.name == name) return entry.value;
  }
  return {};
}
