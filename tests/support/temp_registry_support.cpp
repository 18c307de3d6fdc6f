/*
 * Makes a temporary folder, points an environment variable at it (or at a file in it) for the
 * object's life, and afterwards restores the variable and removes the folder. The registry-root
 * form also reads and writes hive files in that folder.
 */
#include "temp_registry_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"

ScopedFolderVariable::ScopedFolderVariable(const char* prefix, const char* variable, const std::string& file)
    : variable_(variable) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp fills in the X's in place, so the string's own buffer is passed and then kept as the
  // folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  if (const char* old = std::getenv(variable_)) previous_ = old;
  setenv(variable_, file.empty() ? folder_.c_str() : (folder_ + "/" + file).c_str(), 1);
}

ScopedFolderVariable::~ScopedFolderVariable() {
  if (previous_) {
    setenv(variable_, previous_->c_str(), 1);
  } else {
    unsetenv(variable_);
  }
  // Errors are dropped so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

ScopedRegistryRoot::ScopedRegistryRoot() : ScopedFolderVariable("vqregistry", kRegistryRootVariable) {}

std::string ScopedRegistryRoot::HiveText(const char* file) const {
  std::ifstream in(Folder() + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ScopedRegistryRoot::WriteHiveText(const char* file, const std::string& text) const {
  std::ofstream(Folder() + "/" + file, std::ios::binary) << text;
}
