// The C interface over the configuration store: a logical name whose driver
// session simulates the load opens a session through vqQuobel_init, with the
// store's descriptor and flags.
#include <gtest/gtest.h>

#include <string>

#include "config_store_support.h"
#include "module_support.h"
#include "vqQuobel.h"

namespace {

// Looks the C function up by its own name in the module that Module() opened, typed from the
// header's declaration.
#define VQ_MODULE_FUNCTION(name) ModuleFunction<decltype(&name)>(#name)

class ConfigStoreInitTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // Both the driver module and the configuration server must register in the private registry
    // before any session opens.
    ASSERT_EQ(Module().register_server(), S_OK);
    ASSERT_EQ(ConfigServer().register_server(), S_OK);
  }

  std::string Text(ViSession vi, ViAttr attribute) {
    // Reads a string attribute into a zero-filled 256-byte buffer; the returned string ends at the
    // first NUL.
    ViChar text[256] = {};
    EXPECT_EQ(VQ_MODULE_FUNCTION(vqQuobel_GetAttributeViString)(vi, "", attribute, sizeof text, text), VI_SUCCESS);
    return text;
  }

  // The folder whose store file the test fills through Write.
  ScopedStoreFolder files_;
};

TEST_F(ConfigStoreInitTest, ALogicalNameOpensTheSimulatedSessionItNames) {
  files_.Write(R"(<IviConfigStore>
  <SoftwareModule Name="vqQuobel"/>
  <HardwareAsset Name="Load1" IOResourceDescriptor="TCPIP0::127.0.0.1::5025::SOCKET"/>
  <DriverSession Name="LoadSession" SoftwareModule="vqQuobel" HardwareAsset="Load1" Simulate="true"
      DriverSetup="Model=QuobelP"/>
  <LogicalName Name="MyLoad" Session="LoadSession"/>
</IviConfigStore>
)");
  ViSession vi = 0;
  // MyLoad resolves to LoadSession. Its hardware asset gives the descriptor, its DriverSetup gives
  // the model QuobelP, and its Simulate flag is read back as VI_TRUE.
  ASSERT_EQ(VQ_MODULE_FUNCTION(vqQuobel_init)("MyLoad", VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  EXPECT_EQ(Text(vi, VQQUOBEL_ATTR_LOGICAL_NAME), "MyLoad");
  EXPECT_EQ(Text(vi, VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR), "TCPIP0::127.0.0.1::5025::SOCKET");
  EXPECT_EQ(Text(vi, VQQUOBEL_ATTR_INSTRUMENT_MODEL), "QuobelP");
  ViBoolean simulate = VI_FALSE;
  EXPECT_EQ(VQ_MODULE_FUNCTION(vqQuobel_GetAttributeViBoolean)(vi, "", VQQUOBEL_ATTR_SIMULATE, &simulate), VI_SUCCESS);
  EXPECT_EQ(simulate, VI_TRUE);
  EXPECT_EQ(VQ_MODULE_FUNCTION(vqQuobel_close)(vi), VI_SUCCESS);
}

}  // namespace
