#include "temp_registry_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/registry.h"

ScopedRegistryRoot::ScopedRegistryRoot() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vqregistry-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  if (const char* old = std::getenv(kRegistryRootVariable)) previous_ = old;
  setenv(kRegistryRootVariable, folder_.c_str(), 1);
}

ScopedRegistryRoot::~ScopedRegistryRoot() {
  if (previous_) {
    setenv(kRegistryRootVariable, previous_->c_str(), 1);
  } else {
    unsetenv(kRegistryRootVariable);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string ScopedRegistryRoot::HiveText(const char* file) const {
  std::ifstream in(folder_ + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ScopedRegistryRoot::WriteHiveText(const char* file, const std::string& text) const {
  std::ofstream(folder_ + "/" + file, std::ios::binary) << text;
}
