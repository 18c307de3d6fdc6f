// A private registry for the life of the object, in which the VISA-COM
// component (and, when asked, the driver module or the store component) is
// registered from its build file as a set-up program would, with the calling
// thread in the multithreaded apartment.
#pragma once

#include <memory>
#include <string>

class ScopedRegistryRoot;

class CRegisteredModules {
 public:
  enum class Modules { kVisaCom, kVisaComAndDriver, kVisaComAndStore };

  explicit CRegisteredModules(Modules modules = Modules::kVisaCom);
  ~CRegisteredModules();
  CRegisteredModules(const CRegisteredModules&) = delete;
  CRegisteredModules& operator=(const CRegisteredModules&) = delete;

  // Empty when every registration succeeded, else what failed.
  const std::string& error() const { return error_; }

 private:
  std::unique_ptr<ScopedRegistryRoot> root_;
  bool apartment_ = false;
  std::string error_;
};
