// Every driver test runs against a private registry in which the class is
// registered with its ProgID, the source the driver's errors name.
#include <gtest/gtest.h>

#include <memory>

#include "temp_registry_support.h"
#include "platform/registry.h"
#include "quobel_interfaces.h"

namespace {

class RegisteredClassEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = std::make_unique<ScopedRegistryRoot>();
    ASSERT_EQ(RegistrySetString(RegistryHive::LocalMachine,
                                L"SOFTWARE\\Classes\\CLSID\\" + FormatGuid(CLSID_Quobel) + L"\\ProgID", L"",
                                L"Quobel.Quobel.1"),
              S_OK);
  }
  void TearDown() override { root_.reset(); }

 private:
  std::unique_ptr<ScopedRegistryRoot> root_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RegisteredClassEnvironment());

}  // namespace
