// A registry root in a new temporary folder for the life of the object; the
// previous root comes back afterwards.
#pragma once

#include <optional>
#include <string>

class ScopedRegistryRoot {
 public:
  ScopedRegistryRoot();
  ~ScopedRegistryRoot();
  ScopedRegistryRoot(const ScopedRegistryRoot&) = delete;
  ScopedRegistryRoot& operator=(const ScopedRegistryRoot&) = delete;

  const std::string& Folder() const { return folder_; }
  // The text of a hive file ("machine.reg" or "user.reg"); empty when missing.
  std::string HiveText(const char* file) const;
  void WriteHiveText(const char* file, const std::string& text) const;

 private:
  std::string folder_;
  std::optional<std::string> previous_;
};
