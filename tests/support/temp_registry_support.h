// Temporary folders named by environment variables, and a registry root in one.
#pragma once

#include <optional>
#include <string>

// A new temporary folder for the life of the object, removed with all it
// holds at the end, and the environment variable set to the folder (or to
// file in it) meanwhile; the variable's previous value comes back afterwards.
class ScopedFolderVariable {
 public:
  ScopedFolderVariable(const char* prefix, const char* variable, const std::string& file = "");
  ~ScopedFolderVariable();
  ScopedFolderVariable(const ScopedFolderVariable&) = delete;
  ScopedFolderVariable& operator=(const ScopedFolderVariable&) = delete;

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  const char* variable_;
  std::optional<std::string> previous_;
};

// A registry root in a new temporary folder for the life of the object; the
// previous root comes back afterwards.
class ScopedRegistryRoot : public ScopedFolderVariable {
 public:
  ScopedRegistryRoot();

  // The text of a hive file ("machine.reg" or "user.reg"); empty when missing.
  std::string HiveText(const char* file) const;
  void WriteHiveText(const char* file, const std::string& text) const;
};
