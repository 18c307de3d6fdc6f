#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/bounded_file.h"
#include "platform/case_fold.h"
#include "platform/catch_as_hresult.h"
#include "platform/error_description.h"
#include "platform/file_descriptor.h"
#include "platform/file_io.h"
#include "platform/registry_hive.h"
#include "platform/text_encoding.h"

using detail::CRegistryHive;
using detail::HiveFault;

namespace {

constexpr std::wstring_view kClassesKey = L"Software\\Classes";

HRESULT FromErrno(int error) {
  return error == EACCES || error == EPERM || error == EROFS ? E_ACCESSDENIED : E_FAIL;
}

std::string HiveFile(const std::string& folder, RegistryHive hive, const char* suffix) {
  return folder + (hive == RegistryHive::CurrentUser ? "/user" : "/machine") + suffix;
}

// hr, with `text` in the thread's error information: every failure of the
// registry says in words which folder or file it met and why.
HRESULT Report(HRESULT hr, const std::wstring& text) { return ReportWithDescription(hr, text); }

std::wstring Quoted(const std::string& path) { return L"\"" + NarrowToWide(path) + L"\""; }

// E_REGISTRY_CORRUPT, with the file and the cause.
HRESULT ReportCorruptHive(const std::string& file, std::wstring_view cause) {
  return Report(E_REGISTRY_CORRUPT, L"The registry file " + Quoted(file) + L" is damaged: " + std::wstring(cause));
}

// A change the file cannot take, with the file and the bound it would pass.
HRESULT ReportRefusedChange(HRESULT hr, const std::string& file, std::wstring_view bound) {
  return Report(hr, L"The registry file " + Quoted(file) + L" cannot take the change: " + std::wstring(bound));
}

// The bound a key path passes, in words, ending in a full stop.
std::wstring DescribeHiveFault(HiveFault fault) {
  switch (fault) {
    case HiveFault::KeyNameTooLong:
      return L"a key name is longer than " + std::to_wstring(kRegistryMaxKeyNameChars) + L" characters.";
    case HiveFault::KeyPathTooDeep:
      return L"a key path has more than " + std::to_wstring(kRegistryMaxKeyDepth) + L" levels.";
    case HiveFault::None:
    case HiveFault::Malformed: break;
  }
  return L"it is not a registry hive.";
}

// The errno value of a failed step on `path` ("cannot be read", "cannot be
// written"), with the path and the reason: the system's, or for a write the
// file-size limit stopped, the file API's.
HRESULT ReportFileError(const char* what, const std::string& path, int error, const char* failed) {
  const std::string reason = error == EFBIG ? std::string(kFileSizeLimitReason) : std::strerror(error);
  return Report(FromErrno(error), std::wstring(L"The registry ") + NarrowToWide(what) + L" " + Quoted(path) + L" " +
                                      NarrowToWide(failed) + L": " + NarrowToWide(reason) + L".");
}

// A missing file is an empty hive. The file is read like any file from
// outside: never through a symbolic link, never waited on, and bounded.
HRESULT LoadHive(const std::string& file, CRegistryHive* hive) {
  std::string text;
  const FileReadResult read = ReadBoundedFile(file, kRegistryMaxHiveBytes, FinalLink::Refuse, &text);
  if (read.fault == FileReadFault::OpenFailed && read.error == ENOENT) {
    *hive = CRegistryHive();
    return S_OK;
  }
  // A file that is there but cannot be reached or read is not damaged.
  if (read.fault == FileReadFault::OpenFailed || read.fault == FileReadFault::ReadFailed) {
    return ReportFileError("file", file, read.error, "cannot be read");
  }
  if (!read.Ok()) return ReportCorruptHive(file, DescribeFileReadFault(read, kRegistryMaxHiveBytes));
  HiveFault fault = HiveFault::None;
  if (FAILED(CRegistryHive::Parse(text, hive, &fault))) return ReportCorruptHive(file, DescribeHiveFault(fault));
  return S_OK;
}

// The new content goes to a side file that then replaces the hive in one rename.
// The side file is always made new, after whatever a crash or anyone else left
// at its name is removed, so the content never goes through a link or into a pipe.
// Its writes stop short of the process's file-size limit, so the limit fails the
// save rather than ending the process.
HRESULT ReplaceHive(const std::string& file, const std::string& text) {
  const std::string side = file + ".new";
  int error = 0;
  {
    unlink(side.c_str());
    CWriteFile written;
    error = CWriteFile::Open(side, CWriteFile::Creation::CreateNew, &written, 0644);
    if (error != 0) return ReportFileError("file", side, error, "cannot be written");
    error = written.WriteAt(0, text);
    if (error == 0) error = written.Sync();
  }
  if (error == 0 && rename(side.c_str(), file.c_str()) != 0) error = errno;
  if (error == 0) return S_OK;
  unlink(side.c_str());
  return ReportFileError("file", file, error, "cannot be written");
}

// A key the reader would refuse is refused here, so that no change saves a
// hive that no read then takes.
HRESULT ApplyTo(CRegistryHive* hive, const RegistryChange& change, const std::string& file) {
  const HiveFault fault = CRegistryHive::CheckKeyPath(change.key);
  if (fault == HiveFault::Malformed) return E_INVALIDARG;
  if (fault != HiveFault::None) return ReportRefusedChange(E_INVALIDARG, file, DescribeHiveFault(fault));
  switch (change.kind) {
    case RegistryChange::Kind::SetString:
      hive->SetString(change.key, change.name, change.data);
      return S_OK;
    case RegistryChange::Kind::DeleteTree:
      hive->DeleteTree(change.key);
      return S_OK;
    case RegistryChange::Kind::DeleteLeafKey:
      hive->DeleteLeafKey(change.key);
      return S_OK;
  }
  return E_INVALIDARG;
}

// Takes the hive's lock, waiting until the deadline for another process to
// let it go: a process that never does cannot hold a change for ever. Past the
// deadline it still tries once.
HRESULT LockHive(int fd, const std::string& lock_file, std::chrono::steady_clock::time_point end) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return ReportFileError("file", lock_file, errno, "cannot be locked");
    if (std::chrono::steady_clock::now() >= end) {
      return Report(E_REGISTRY_LOCKED, L"The registry file " + Quoted(lock_file) + L" stayed locked by another process.");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return S_OK;
}

// Read, change and replace one hive while holding its lock file, so changes
// of concurrent processes never overwrite each other.
HRESULT UpdateHive(RegistryHive hive, std::span<const RegistryChange> changes,
                   std::chrono::steady_clock::time_point lock_deadline) {
  std::string folder;
  RETURN_IF_FAILED(RegistryRootFolder(&folder));
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return ReportFileError("folder", folder, error.value(), "cannot be made");
  const std::string lock_file = HiveFile(folder, hive, ".lock");
  const CFileDescriptor lock(open(lock_file.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644));
  if (lock.Get() < 0) return ReportFileError("file", lock_file, errno, "cannot be written");
  RETURN_IF_FAILED(LockHive(lock.Get(), lock_file, lock_deadline));
  const std::string file = HiveFile(folder, hive, ".reg");
  CRegistryHive content;
  RETURN_IF_FAILED(LoadHive(file, &content));
  for (const RegistryChange& change : changes) RETURN_IF_FAILED(ApplyTo(&content, change, file));
  const std::string text = content.Serialize();
  if (text.size() > kRegistryMaxHiveBytes) {
    return ReportRefusedChange(E_REGISTRY_FULL, file,
                               L"it would be larger than " + std::to_wstring(kRegistryMaxHiveBytes) + L" bytes.");
  }
  return ReplaceHive(file, text);
}

HRESULT LoadStoredHive(RegistryHive hive, CRegistryHive* content) {
  std::string folder;
  RETURN_IF_FAILED(RegistryRootFolder(&folder));
  return LoadHive(HiveFile(folder, hive, ".reg"), content);
}

std::wstring ClassesPath(std::wstring_view key) {
  std::wstring path(kClassesKey);
  if (!key.empty()) path.append(L"\\").append(key);
  return path;
}

// The hive and path that answer for a key: for HKEY_CLASSES_ROOT the user's
// classes key when it exists, else the machine's.
HRESULT Resolve(RegistryHive hive, std::wstring_view key, CRegistryHive* content, std::wstring* path) {
  if (!CRegistryHive::IsValidKeyPath(key)) return E_INVALIDARG;
  if (hive != RegistryHive::ClassesRoot) {
    path->assign(key);
    return LoadStoredHive(hive, content);
  }
  *path = ClassesPath(key);
  RETURN_IF_FAILED(LoadStoredHive(RegistryHive::CurrentUser, content));
  if (content->HasKey(*path)) return S_OK;
  return LoadStoredHive(RegistryHive::LocalMachine, content);
}

}  // namespace

HRESULT RegistryRootFolder(std::string* folder) {
  return CatchAsHResult([&] {
    if (const char* root = std::getenv(kRegistryRootVariable); root && *root) {
      folder->assign(root);
    } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
      folder->assign(config).append("/vqregistry");
    } else if (const char* home = std::getenv("HOME"); home && *home) {
      folder->assign(home).append("/.config/vqregistry");
    } else {
      return Report(E_REGISTRY_NO_ROOT, L"HOME is not set, and neither VQ_REGISTRY_ROOT nor XDG_CONFIG_HOME is given.");
    }
    return S_OK;
  });
}

HRESULT RegistryGetString(RegistryHive hive, std::wstring_view key, std::wstring_view name, std::wstring* value) {
  if (!value) return E_POINTER;
  return CatchAsHResult([&] {
    CRegistryHive content;
    std::wstring path;
    RETURN_IF_FAILED(Resolve(hive, key, &content, &path));
    const std::optional<std::wstring_view> found = content.FindValue(path, name);
    if (!found) return E_REGISTRY_NOT_FOUND;
    value->assign(*found);
    return S_OK;
  });
}

HRESULT RegistryKeyExists(RegistryHive hive, std::wstring_view key) {
  return CatchAsHResult([&] {
    CRegistryHive content;
    std::wstring path;
    RETURN_IF_FAILED(Resolve(hive, key, &content, &path));
    return content.HasKey(path) ? S_OK : S_FALSE;
  });
}

HRESULT RegistryListSubkeys(RegistryHive hive, std::wstring_view key, std::vector<std::wstring>* names) {
  if (!names) return E_POINTER;
  return CatchAsHResult([&] {
    if (!CRegistryHive::IsValidKeyPath(key)) return E_INVALIDARG;
    names->clear();
    const bool merged = hive == RegistryHive::ClassesRoot;
    const std::wstring path = merged ? ClassesPath(key) : std::wstring(key);
    std::set<std::wstring> seen;  // case-folded
    for (const RegistryHive stored : merged ? std::vector{RegistryHive::CurrentUser, RegistryHive::LocalMachine}
                                            : std::vector{hive}) {
      CRegistryHive content;
      RETURN_IF_FAILED(LoadStoredHive(stored, &content));
      for (std::wstring& name : content.SubkeyNames(path)) {
        if (seen.insert(FoldCase(name)).second) names->push_back(std::move(name));
      }
    }
    return S_OK;
  });
}

HRESULT RegistryApply(RegistryHive hive, std::span<const RegistryChange> changes) {
  return RegistryApply(hive, changes, std::chrono::steady_clock::now() + kRegistryLockWait);
}

HRESULT RegistryApply(RegistryHive hive, std::span<const RegistryChange> changes,
                      std::chrono::steady_clock::time_point lock_deadline) {
  if (hive == RegistryHive::ClassesRoot) return E_INVALIDARG;
  return CatchAsHResult([&] { return UpdateHive(hive, changes, lock_deadline); });
}

HRESULT RegistrySetString(RegistryHive hive, std::wstring_view key, std::wstring_view name, std::wstring_view data) {
  return CatchAsHResult([&] {
    const RegistryChange change{RegistryChange::Kind::SetString, std::wstring(key), std::wstring(name),
                                std::wstring(data)};
    return RegistryApply(hive, {&change, 1});
  });
}

HRESULT RegistryDeleteTree(RegistryHive hive, std::wstring_view key) {
  return CatchAsHResult([&] {
    const RegistryChange change{RegistryChange::Kind::DeleteTree, std::wstring(key), {}, {}};
    return RegistryApply(hive, {&change, 1});
  });
}
