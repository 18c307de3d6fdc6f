// The C interface end to end, as a C client sees it: vqQuobel_init creates the
// registered driver module's object through COM and opens a socket resource
// of the simulated load.
#include <filesystem>
#include <string>

#include "config_store_support.h"
#include "control_character_replies.h"
#include "sim_client_support.h"
#include "sim_load_fixture.h"
#include "trace_test_support.h"
#include "vqQuobel.h"

namespace {

class IviCTcpTest : public SimLoadTest {
 protected:
  IviCTcpTest() : SimLoadTest(CRegisteredModules::Modules::kVisaComAndDriver) {}
};

TEST_F(IviCTcpTest, InitModelFunctionsAndClose) {
  StartSim();
  ViSession vi = 0;
  ASSERT_EQ(vqQuobel_init(sim_.TcpResourceName().c_str(), VI_TRUE, VI_TRUE, &vi), VI_SUCCESS);
  EXPECT_EQ(Received(), "*IDN?\n*RST;*OPC?\n");
  EXPECT_EQ(vqQuobel_ConfigureMode(vi, VQQUOBEL_VAL_MODE_CONSTANT_CURRENT), VI_SUCCESS);
  EXPECT_EQ(vqQuobel_SetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, 30.0), VI_SUCCESS);
  ViReal64 limit = 0;
  EXPECT_EQ(vqQuobel_GetAttributeViReal64(vi, "", VQQUOBEL_ATTR_VOLTAGE_LIMIT, &limit), VI_SUCCESS);
  EXPECT_EQ(limit, 30.0);
  ViReal64 volts = 0;
  EXPECT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VI_SUCCESS);
  EXPECT_EQ(volts, 10.0);  // the input is off after a mode change
  EXPECT_EQ(Received(), "MODE C\nVLIM 30\nVLIM?\nV?\n");
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
  EXPECT_TRUE(LoadIsFree());
}

// The register queries hand back the register's 16-bit value whole. The load
// serves one controller at a time, so each value is set on a connection of
// its own before a session opens.
TEST_F(IviCTcpTest, RegisterQueriesAnswerTheRegisterValue) {
  const ViInt16 values[] = {0, 3, 129, 255, -2, -32768};
  StartSim();
  for (const ViInt16 value : values) {
    SCOPED_TRACE(value);
    {
      const std::string text = std::to_string(value);
      CSimClient setter = CSimClient::ConnectTcp(sim_.port());
      ASSERT_EQ(setter.Query("SIM:REG ITR " + text + ";SIM:REG ISR " + text + ";*OPC?"), "1");
    }  // closed: the load is free for the session
    ViSession vi = 0;
    ASSERT_EQ(vqQuobel_init(sim_.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    ViInt16 trip = 7;
    ViInt16 state = 7;
    EXPECT_EQ(vqQuobel_QueryInputTripRegister(vi, &trip), VI_SUCCESS);
    EXPECT_EQ(vqQuobel_QueryInputStateRegister(vi, &state), VI_SUCCESS);
    EXPECT_EQ(trip, value);
    EXPECT_EQ(state, value);
    EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
  }
}

// An instrument that answers one query with two lines: through the C
// interface too, the query after it finds its place, and three rounds of the
// measurements each read their own reply.
TEST_F(IviCTcpTest, AQueryAnsweredWithTwoLinesLeavesTheNextQueriesInStep) {
  StartSim();
  double want_volts = 0;
  double want_amps = 0;
  {
    CSimClient setter = CSimClient::ConnectTcp(sim_.port());
    // Conductance mode, input on: the current differs from the voltage.
    ASSERT_EQ(setter.Query("MODE G;INP 1;A 0.25;*OPC?"), "1");
    want_volts = std::stod(setter.Query("V?").value_or("-1"));
    want_amps = std::stod(setter.Query("I?").value_or("-1"));
    ASSERT_NE(want_volts, want_amps);
    ASSERT_EQ(setter.Query("SIM:ANSWERTO V? 312E32350D0A39390D0A;*OPC?"), "1");
  }  // closed: the load is free for the session
  ViSession vi = 0;
  ASSERT_EQ(vqQuobel_init(sim_.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
  ViReal64 volts = 0;
  EXPECT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VI_SUCCESS);
  EXPECT_EQ(volts, 1.25);
  ASSERT_TRUE(sim_.WaitUntilCaughtUp());
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ViReal64 amps = 0;
    EXPECT_EQ(vqQuobel_MeasureCurrent(vi, &amps), VI_SUCCESS);
    EXPECT_EQ(amps, want_amps);
    EXPECT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VI_SUCCESS);
    EXPECT_EQ(volts, want_volts);
  }
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
}

// A reply that does not parse fails with 0x80000000 and no text, as the
// README says: the look for unasked input before every query, which fails
// in the component when nothing came, and the drop after a failed query,
// leave no error text behind for the C caller to find.
TEST_F(IviCTcpTest, AReplyThatDoesNotParseFailsWithNoText) {
  StartSim();
  {
    CSimClient setter = CSimClient::ConnectTcp(sim_.port());
    ASSERT_EQ(setter.Query("SIM:GARBLE V?;*OPC?"), "1");
  }  // closed: the load is free for the session
  ViSession vi = 0;
  ASSERT_EQ(vqQuobel_init(sim_.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);  // the second one follows a failed query, out of step
    ViReal64 volts = 0;
    EXPECT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VQQUOBEL_ERROR_UNMAPPED);
    ViStatus code = 0;
    ViChar text[512] = "unchanged";
    EXPECT_EQ(vqQuobel_GetError(vi, &code, sizeof text, text), VI_SUCCESS);
    EXPECT_EQ(code, VQQUOBEL_ERROR_UNMAPPED);
    EXPECT_EQ(std::string(text), "");
  }
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
}

// The self-test's C result is 16 bits wide: an instrument's result past that
// range is clamped to it, so a failure never reads as 0 and keeps its sign.
TEST_F(IviCTcpTest, SelfTestResultsPastSixteenBitsAreClampedNeverCut) {
  struct Case {
    int line;
    const char* reply;
    ViInt16 result;
  };
  const Case cases[] = {
      {__LINE__, "0", 0},          {__LINE__, "1", 1},
      {__LINE__, "-1", -1},        {__LINE__, "32767", 32767},
      {__LINE__, "32768", 32767},  {__LINE__, "65536", 32767},
      {__LINE__, "131072", 32767}, {__LINE__, "-65536", -32768},
  };
  StartSim();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    {
      CSimClient setter = CSimClient::ConnectTcp(sim_.port());
      ASSERT_EQ(setter.Query(std::string("SIM:TST ") + c.reply + ";*OPC?"), "1");
    }  // closed: the load is free for the session
    ViSession vi = 0;
    ASSERT_EQ(vqQuobel_init(sim_.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
    ViInt16 result = 7;
    ViChar message[256] = "";
    EXPECT_EQ(vqQuobel_self_test(vi, &result, message), VI_SUCCESS);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::string(message), c.result == 0 ? "Selftest passed" : "Selftest failed");
    EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
  }
}

// The boolean attributes keep their C form: any non-zero ViBoolean switches
// on, and a switch reads back as VI_TRUE or VI_FALSE.
TEST_F(IviCTcpTest, BooleanAttributesReadBackAsZeroOrOne) {
  struct Case {
    int line;
    ViAttr attribute;
    ViBoolean written;
    const char* wire;  // the put, then the get
    ViBoolean read;
  };
  const Case cases[] = {
      {__LINE__, VQQUOBEL_ATTR_SLOW_START_ENABLED, 2, "SLOW 1\nSLOW?\n", VI_TRUE},
      {__LINE__, VQQUOBEL_ATTR_SLOW_START_ENABLED, VI_FALSE, "SLOW 0\nSLOW?\n", VI_FALSE},
      {__LINE__, VQQUOBEL_ATTR_ENABLE_600W_MODE, 0x100, "600W 1\n600W?\n", VI_TRUE},
      {__LINE__, VQQUOBEL_ATTR_ENABLE_600W_MODE, VI_FALSE, "600W 0\n600W?\n", VI_FALSE},
      {__LINE__, VQQUOBEL_ATTR_INPUT_ENABLED, VI_TRUE, "INP 1\nINP?\n", VI_TRUE},
      {__LINE__, VQQUOBEL_ATTR_INPUT_ENABLED, VI_FALSE, "INP 0\nINP?\n", VI_FALSE},
  };
  StartSim();
  ViSession vi = 0;
  ASSERT_EQ(vqQuobel_InitWithOptions(sim_.TcpResourceName().c_str(), VI_FALSE, VI_FALSE, "Cache=false", &vi),
            VI_SUCCESS);
  Received();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ViBoolean read = 7;
    EXPECT_EQ(vqQuobel_SetAttributeViBoolean(vi, "", c.attribute, c.written), VI_SUCCESS);
    EXPECT_EQ(vqQuobel_GetAttributeViBoolean(vi, "", c.attribute, &read), VI_SUCCESS);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(Received(), c.wire);
  }
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
}

// Each failure to open names its cause, then the open itself, in text that
// reads cleanly: the cause's own period ends its sentence once.
TEST_F(IviCTcpTest, AResourceThatCannotBeOpenedFailsInitWithItsText) {
  StartSim();
  const std::string port = std::to_string(sim_.port());
  sim_.Stop();
  struct Case {
    int line;
    std::string resource;
    std::string cause;
  };
  const Case cases[] = {
      {__LINE__, "x", "\"x\" is not a valid resource name: no known interface."},
      {__LINE__, "TCPIP0::127.0.0.1::" + port + "::SOCKET", "Connecting to 127.0.0.1:" + port + " failed: Connection refused."},
      {__LINE__, "GPIB0::1::INSTR", "GPIB resources are not supported here; only TCPIP sockets (TCPIP::host::port::SOCKET) and serial "
                                  "ports (ASRL) are."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ViSession vi = 77;
    EXPECT_EQ(vqQuobel_init(c.resource.c_str(), VI_FALSE, VI_FALSE, &vi), VQQUOBEL_ERROR_IO_GENERAL);
    EXPECT_EQ(vi, 0u);
    ViStatus code = 0;
    ViChar text[512] = "";
    vqQuobel_GetError(0, &code, sizeof text, text);
    EXPECT_EQ(code, VQQUOBEL_ERROR_IO_GENERAL);
    EXPECT_EQ(std::string(text), "Quobel: I/O error: " + c.cause + "\r\nFailed to open VISA resource.");
    EXPECT_EQ(std::string(text).find(".."), std::string::npos) << text;
  }
}

// An identity the driver does not know reaches a C caller's error text and
// the trace's record of the Initialize with its control characters shown
// escaped, so printing the text puts no terminal escape on anyone's screen.
// Each identity is set on a connection of its own before the session opens.
TEST_F(IviCTcpTest, AReplyWithControlCharactersIsQuotedEscapedInTheErrorTextAndTheTrace) {
  StartSim();
  for (const ControlCharacterReply& row : kControlCharacterReplies) {
    SCOPED_TRACE(row.line);
    // A line feed ends a reply on the wire, so no reply carries one inside.
    if (row.reply.find('\n') != std::string_view::npos) continue;
    {
      CSimClient setter = CSimClient::ConnectTcp(sim_.port());
      const std::string identity = "Vandrel," + std::string(row.reply) + ",1,1.0\r\n";
      ASSERT_TRUE(setter.Send("SIM:ANSWER " + HexDigits(identity) + "\n"));
    }  // closed: the load is free for the session, the answer set
    const std::string trace = record_path_ + "-trace-" + std::to_string(row.line) + ".xml";
    const std::string options = "DriverSetup=Trace=true, TraceName=" + trace;
    ViSession vi = 0;
    EXPECT_EQ(vqQuobel_InitWithOptions(sim_.TcpResourceName().c_str(), VI_TRUE, VI_FALSE, options.c_str(), &vi),
              VQQUOBEL_ERROR_ID_QUERY_FAILED);
    const std::string message =
        "Quobel: Instrument ID query failed.\r\nUnrecognized model: " + std::string(row.quoted) + ".";
    ViStatus code = 0;
    ViChar text[512] = "";
    EXPECT_EQ(vqQuobel_GetError(0, &code, sizeof text, text), VI_SUCCESS);
    EXPECT_EQ(code, VQQUOBEL_ERROR_ID_QUERY_FAILED);
    EXPECT_EQ(std::string(text), message);
    EXPECT_EQ(XmlDocument(ReadFileBytes(trace)).Eval("//Method[@Name='Initialize']/HRESULT/@Message"), message);
    std::filesystem::remove(trace);
  }
}

TEST_F(IviCTcpTest, ALogicalNameWhoseAssetIsTheInstrumentOpensItOverTcp) {
  StartSim();
  ASSERT_EQ(ConfigServer().register_server(), S_OK);
  ScopedStoreFolder store;
  store.Write(R"(<IviConfigStore>
  <SoftwareModule Name="vqQuobel"/>
  <HardwareAsset Name="Load1" IOResourceDescriptor=")" + sim_.TcpResourceName() + R"("/>
  <DriverSession Name="LoadSession" SoftwareModule="vqQuobel" HardwareAsset="Load1" Cache="false"/>
  <LogicalName Name="MyLoad" Session="LoadSession"/>
</IviConfigStore>
)");
  ViSession vi = 0;
  ASSERT_EQ(vqQuobel_init("MyLoad", VI_TRUE, VI_FALSE, &vi), VI_SUCCESS);
  ViChar descriptor[256] = "";
  EXPECT_EQ(vqQuobel_GetAttributeViString(vi, "", VQQUOBEL_ATTR_IO_RESOURCE_DESCRIPTOR, sizeof descriptor, descriptor),
            VI_SUCCESS);
  EXPECT_EQ(std::string(descriptor), sim_.TcpResourceName());
  ViReal64 volts = 0;
  EXPECT_EQ(vqQuobel_MeasureVoltage(vi, &volts), VI_SUCCESS);
  EXPECT_EQ(Received(), "*IDN?\nV?\n");
  EXPECT_EQ(vqQuobel_close(vi), VI_SUCCESS);
  EXPECT_TRUE(LoadIsFree());
}

}  // namespace
