// The VISA-COM session's attributes, facts, events, asynchronous transfers and
// register access against the simulated load over loopback TCP: what the
// component really does with them.
#include <string>

#include "iosession/visa_com_session.h"
#include "iosession/visa_value_translations.h"
#include "sim_driver_support.h"

namespace {

// Event codes handed straight to the event manager. kQueue and kIoCompletion share the value 0 but
// go in different parameter positions, so the translations must tell them apart by position.
constexpr LONG kQueue = 0;
constexpr LONG kIoCompletion = 0;
constexpr LONG kServiceRequest = 2;
constexpr LONG kAllEnabled = 14;

// Each test calls Connect() before it touches visa(), which dereferences whatever session the load
// hands back.
class VisaSessionFacetsTest : public SimDriverTest {
 protected:
  IVisaComSession& visa() { return *load_->GetVisaComSession(); }
  // Checks both the HRESULT and that the thread's recorded error description contains the detail.
  // It searches for a substring, so the detail may be any part of a longer description.
  // TakeThreadError is called once for each failing call.
  void ExpectIoError(HRESULT hr, const std::wstring& detail) {
    EXPECT_EQ(hr, kIoError);
    EXPECT_NE(TakeThreadError().description.find(detail), std::wstring::npos) << detail;
  }
};

TEST_F(VisaSessionFacetsTest, AttributesRoundTripThroughTheComponent) {
  Connect();
  // 0xFFFFFFFF uses the whole unsigned 32-bit range. Reading it back into a ULONG gives it
  // unchanged, and reading it into a ULONGLONG widens it without sign extension, giving 0xFFFFFFFF
  // rather than all ones in 64 bits.
  ASSERT_EQ(visa().SetAttribute(VISA_ATTR_MAX_QUEUE_LENGTH, static_cast<ULONG>(0xFFFFFFFF)), S_OK);
  ULONG queue = 0;
  ASSERT_EQ(visa().GetAttribute(VISA_ATTR_MAX_QUEUE_LENGTH, &queue), S_OK);
  EXPECT_EQ(queue, 0xFFFFFFFFu);
  ULONGLONG wide = 0;
  EXPECT_EQ(visa().GetAttribute(VISA_ATTR_MAX_QUEUE_LENGTH, &wide), S_OK);
  EXPECT_EQ(wide, 0xFFFFFFFFull);
  ASSERT_EQ(visa().SetAttribute(VISA_ATTR_TCPIP_KEEPALIVE, true), S_OK);
  bool keepalive = false;
  EXPECT_EQ(visa().GetAttribute(VISA_ATTR_TCPIP_KEEPALIVE, &keepalive), S_OK);
  EXPECT_TRUE(keepalive);
  BYTE termchar = 0;
  // The termination character read back from a fresh socket session is 10.
  EXPECT_EQ(visa().GetAttribute(VISA_ATTR_TERMCHAR, &termchar), S_OK);
  EXPECT_EQ(termchar, 10);
  std::wstring resource_class;
  EXPECT_EQ(visa().GetAttribute(VISA_ATTR_RSRC_CLASS, resource_class), S_OK);
  EXPECT_EQ(resource_class, L"SOCKET");
  // Reading the port into a BYTE is refused with an I/O error whose text names the attribute ID
  // and the UINT8 target, rather than yielding a truncated value.
  BYTE small = 0;
  ExpectIoError(visa().GetAttribute(VISA_ATTR_TCPIP_PORT, &small),
                L"GetAttribute could not convert attribute with ID " + std::to_wstring(VISA_ATTR_TCPIP_PORT) +
                    L" to a UINT8 value.");
}

TEST_F(VisaSessionFacetsTest, FactsProtocolAndLastStatusOfASocket) {
  Connect();
  IVisaComSessionInfo& info = *visa().GetSessionInfo();
  std::wstring name, interface_name;
  // number starts at 99 so that the later check for 0 proves GetInterfaceNumber actually wrote it.
  USHORT number = 99;
  ASSERT_EQ(info.GetResourceName(name), S_OK);
  EXPECT_NE(name.find(L"::SOCKET"), std::wstring::npos);
  EXPECT_EQ(info.GetInterfaceName(interface_name), S_OK);
  EXPECT_EQ(interface_name, L"TCPIP0");
  EXPECT_EQ(info.GetInterfaceNumber(&number), S_OK);
  EXPECT_EQ(number, 0);
  // protocol starts at -1 for the same reason: only a real write can make it 3.
  LONG protocol = -1;
  EXPECT_EQ(visa().SetProtocol(3), S_OK);
  EXPECT_EQ(visa().GetProtocol(&protocol), S_OK);
  EXPECT_EQ(protocol, 3);
  // A refused protocol leaves the earlier one in force, so after SetProtocol(5) fails, GetProtocol
  // still reports 3.
  ExpectIoError(visa().SetProtocol(5), L"Unsupported VISA I/O protocol.");
  EXPECT_EQ(visa().GetProtocol(&protocol), S_OK);
  EXPECT_EQ(protocol, 3);
  LONG status = 1;
  // Called on the concrete CVisaComSession; only the S_OK result is checked, not the status value.
  EXPECT_EQ(dynamic_cast<CVisaComSession&>(visa()).GetLastStatus(&status), S_OK);
}

TEST_F(VisaSessionFacetsTest, TheEventStateMachineIsReachedThroughTheTranslations) {
  Connect();
  IVisaComEventManager& events = *visa().GetEventManager();
  EXPECT_EQ(events.EnableEvent(kIoCompletion, kQueue, 0), S_OK);
  // A repeated enable of the same event and mechanism is a success code, not an error; the disable
  // pair below mirrors it with VISA_S_EVENT_ALREADY_DISABLED.
  EXPECT_EQ(events.EnableEvent(kIoCompletion, kQueue, 0), VISA_S_EVENT_ALREADY_ENABLED);
  // Nothing has been queued, so a zero-timeout wait on all enabled events times out and the
  // following discard finds the queue empty.
  EXPECT_EQ(events.WaitOnEvent(0, kAllEnabled, 0, nullptr), VISA_E_TIMEOUT);
  EXPECT_EQ(events.DiscardEvents(kIoCompletion, kQueue, 0), VISA_S_QUEUE_EMPTY);
  EXPECT_EQ(events.DisableEvent(kIoCompletion, 3, 0), S_OK);
  EXPECT_EQ(events.DisableEvent(kIoCompletion, 3, 0), VISA_S_EVENT_ALREADY_DISABLED);
  EXPECT_EQ(events.EnableEvent(kServiceRequest, kQueue, 0), VISA_E_INVALID_EVENT);  // no such source here
  // Values outside the translations come back as kIoError with a description, whereas the
  // component's own refusals above come back as VISA status codes.
  ExpectIoError(events.EnableEvent(3, 99, 0), L"Unsupported VISA event type.");
  ExpectIoError(events.EnableEvent(kIoCompletion, 4, 0), L"Unsupported VISA event mechanism.");
  LONG length = 0;
  EXPECT_EQ(events.SetMaximumQueueLength(7), S_OK);
  EXPECT_EQ(events.GetMaximumQueueLength(&length), S_OK);
  EXPECT_EQ(length, 7);
}

TEST_F(VisaSessionFacetsTest, AMessageResourceRefusesAsynchronousAndRegisterAccess) {
  Connect();
  BYTE bytes[2] = {1, 2};
  LONG job = 0;
  const std::wstring no_async = L"The VISA-COM session does not support asynchronous messaging operations.";
  ExpectIoError(visa().GetLowLevelIo()->ReadAsync(bytes, 2, &job), no_async);
  ExpectIoError(visa().GetLowLevelIo()->WriteAsync(static_cast<const BYTE*>(bytes), 2, &job), no_async);
  IVisaComMemoryIo& memory = *visa().GetMemoryIo();
  // With In8, the null-buffer check comes before the register refusal and yields kNullPointer;
  // TakeThreadError clears that error. In64 with nullptr below gets the register refusal instead,
  // so the order of the checks differs between the two methods.
  EXPECT_EQ(memory.In8(0, 0, nullptr), kNullPointer);
  TakeThreadError();
  const std::wstring no_register = L"The VISA-COM session does not support register-based operations.";
  ExpectIoError(memory.In8(0, 0, bytes), no_register);
  ExpectIoError(memory.In64(0, 0, nullptr), no_register);
  ExpectIoError(memory.Move(0, 0, 0, 0, 0, 3, 1), no_register);
  ULONGLONG offset = 0;
  // Allocating shared memory has its own refusal text, distinct from the general register-based
  // one.
  ExpectIoError(memory.AllocateMemory(16, &offset),
                L"The VISA-COM session does not support shared memory register-based operations.");
}

TEST_F(VisaSessionFacetsTest, AssertTriggerReachesTheComponentsTrigger) {
  Connect();
  ASSERT_EQ(visa().SetProtocol(3), S_OK);  // 488.2 strings: the default trigger sends "*TRG"
  // Drains whatever the load has received so far, so the next search sees only what the trigger
  // sent.
  Received();
  EXPECT_EQ(visa().GetLowLevelIo()->AssertTrigger(0), S_OK);
  EXPECT_NE(Received().find("*TRG\n"), std::string::npos);
  // Trigger protocol 4 has no translation and fails as an I/O error.
  ExpectIoError(visa().GetLowLevelIo()->AssertTrigger(4), L"Unsupported VISA trigger protocol.");
}

}  // namespace
