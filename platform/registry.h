// The registry: keys of string values in two hives, the machine's and the
// user's, each persisted as one file under a root folder. HKEY_CLASSES_ROOT is
// the merged view of both "Software\Classes" keys, the user's over the
// machine's. Every read loads the file again; every change locks the hive
// against other processes, writes a new file and renames it over the old one,
// so a reader sees a hive either wholly before or wholly after a change.
//
// Key paths are relative to the hive, components joined by '\'; "" is the
// hive's root and "" as a value name is the key's default value. Key and value
// names compare without regard to case.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com_types.h"
#include "platform/export.h"

enum class RegistryHive { LocalMachine, CurrentUser, ClassesRoot };

// Every failure that meets the registry's folder or files (no folder can be
// named, a file that cannot be read or written, a damaged hive, a lock held
// too long) leaves a description in the thread's error information that
// names the folder or file and says why.
//
// A key or value that does not exist (HRESULT of ERROR_FILE_NOT_FOUND).
inline constexpr HRESULT E_REGISTRY_NOT_FOUND = MakeHResult(0x80070002u);
// No root folder can be named (HRESULT of ERROR_PATH_NOT_FOUND).
inline constexpr HRESULT E_REGISTRY_NO_ROOT = MakeHResult(0x80070003u);
// A hive file that is corrupt (HRESULT of ERROR_BADDB): it does not read back
// as a hive, holds a key past kRegistryMaxKeyNameChars or kRegistryMaxKeyDepth,
// or is no regular file (a symbolic link, a folder, a pipe, a device, a
// socket), or is larger than kRegistryMaxHiveBytes. The thread's error
// information names the file and the cause. Such a file is never overwritten.
// A file that cannot be opened or read for another reason (no permission, a
// path through a file) fails with that reason instead.
inline constexpr HRESULT E_REGISTRY_CORRUPT = MakeHResult(0x800703F1u);
// Another process held the hive's lock file past kRegistryLockWait (HRESULT of
// ERROR_LOCK_VIOLATION).
inline constexpr HRESULT E_REGISTRY_LOCKED = MakeHResult(0x80070021u);
// A change after which the hive's file would be larger than
// kRegistryMaxHiveBytes (HRESULT of ERROR_NOT_ENOUGH_QUOTA); the file stays
// as it was.
inline constexpr HRESULT E_REGISTRY_FULL = MakeHResult(0x80070718u);
// The largest hive file that is read; the read stops there even if the file
// grows. Far above any real hive (each module's registration adds a few
// hundred bytes), and low enough that every read, which loads the whole hive,
// stays below a second and about 100 MiB even for a hive of nothing but
// short values.
inline constexpr size_t kRegistryMaxHiveBytes = 4 * 1024 * 1024;
// The longest key name (one component of a path) and the most components of a
// key path, in a hive file and in a change (E_INVALIDARG there). They keep
// every hive's load linear in its size, deep keys included.
inline constexpr size_t kRegistryMaxKeyNameChars = 255;
inline constexpr size_t kRegistryMaxKeyDepth = 512;
// How long a change waits in all for another process's hold of the hive's
// lock file; a change holds it for the few milliseconds of one write.
inline constexpr std::chrono::seconds kRegistryLockWait{5};

// The environment variable that names the root folder. Without it the root is
// $XDG_CONFIG_HOME/vqregistry, else $HOME/.config/vqregistry.
inline constexpr char kRegistryRootVariable[] = "VQ_REGISTRY_ROOT";

// One change of a batch.
struct RegistryChange {
  enum class Kind {
    SetString,  // creates the key and the keys above it, then sets name = data
    DeleteTree,  // removes the key with everything below it
    DeleteLeafKey,  // removes the key with its values when it has no subkeys
  };
  Kind kind = Kind::SetString;
  std::wstring key;
  std::wstring name;
  std::wstring data;
};

// The root folder in force (read from the environment on every call).
VQ_PLATFORM_API HRESULT RegistryRootFolder(std::string* folder);

// Reads a string value; E_REGISTRY_NOT_FOUND when the key or the value is missing.
VQ_PLATFORM_API HRESULT RegistryGetString(RegistryHive hive, std::wstring_view key, std::wstring_view name,
                                          std::wstring* value);
// S_OK when the key exists, S_FALSE when not.
VQ_PLATFORM_API HRESULT RegistryKeyExists(RegistryHive hive, std::wstring_view key);
// The names of the key's direct subkeys (none when the key is missing). Under
// HKEY_CLASSES_ROOT the user's and the machine's subkeys together, each name
// once (the user's spelling first).
VQ_PLATFORM_API HRESULT RegistryListSubkeys(RegistryHive hive, std::wstring_view key,
                                            std::vector<std::wstring>* names);

// Applies the changes in order to one hive, all or none. Deleting a key that
// does not exist is no failure. HKEY_CLASSES_ROOT is a view and takes no
// changes (E_INVALIDARG): name the machine's or the user's hive with
// "Software\Classes\..." instead. A malformed key path (an empty component)
// gives E_INVALIDARG, as does a key past the bounds above (with a description
// that names the bound); a change after which the file would pass
// kRegistryMaxHiveBytes gives E_REGISTRY_FULL. Either way the file stays as it
// was.
VQ_PLATFORM_API HRESULT RegistryApply(RegistryHive hive, std::span<const RegistryChange> changes);
// The same, waiting for another process's hold of the hive's lock only until
// `lock_deadline`, so that several changes of one task share one bounded wait.
VQ_PLATFORM_API HRESULT RegistryApply(RegistryHive hive, std::span<const RegistryChange> changes,
                                      std::chrono::steady_clock::time_point lock_deadline);
VQ_PLATFORM_API HRESULT RegistrySetString(RegistryHive hive, std::wstring_view key, std::wstring_view name,
                                          std::wstring_view data);
VQ_PLATFORM_API HRESULT RegistryDeleteTree(RegistryHive hive, std::wstring_view key);
