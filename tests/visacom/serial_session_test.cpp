// Serial ports over a pseudo-terminal pair: raw mode, termination only while
// enabled, END modes, exclusive use, line settings from the registry and
// from attributes, and names that never open anything but a terminal.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "next_call_hook_support.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "pseudo_terminal_support.h"
#include "session_support.h"
#include "visacom/serial_settings.h"

namespace {

class SerialSessionTest : public ::testing::Test {
 protected:
  void Open() {
    ASSERT_EQ(OpenSession(pty_.ResourceName(), &session_), S_OK) << ThreadErrorDescription();
    message_ = MessageOf(session_);
  }
  termios LineSettings() const {
    termios tio{};
    tcgetattr(pty_.Terminal(), &tio);
    return tio;
  }
  void StoreSetting(const wchar_t* name, const wchar_t* value) {
    ASSERT_EQ(RegistrySetString(RegistryHive::CurrentUser,
                                visacom::kSerialSettingsKey + pty_.ResourceName(), name, value),
              S_OK);
  }

  ScopedRegistryRoot registry_;
  PseudoTerminal pty_;
  ComPtr<IVisaSession> session_;
  ComPtr<IMessage> message_;
};

TEST_F(SerialSessionTest, OpensInRawModeWithTheDefaultLine) {
  Open();
  EXPECT_EQ(GetText(session_.Get(), VISA_ATTR_RSRC_CLASS), L"INSTR");
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_INTF_TYPE), static_cast<ULONG>(VISA_INTF_ASRL));
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD), 9600u);
  const termios tio = LineSettings();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
}

TEST_F(SerialSessionTest, NumberedPortNamesTheMatchingDevice) {
  visacom::ResourceAddress address;
  ASSERT_EQ(visacom::ParseResourceName(L"ASRL3::INSTR", &address), S_OK);
  EXPECT_EQ(address.device_path, "/dev/ttyS2");
  EXPECT_EQ(address.interface_name, L"ASRL3");
}

TEST_F(SerialSessionTest, BinaryBytesCrossTheTerminationCharacterWhileItIsDisabled) {
  Open();
  const std::string block("\x01\n\x02\n", 4);
  pty_.Send(block);
  HRESULT status = E_FAIL;
  EXPECT_EQ(ReadBytes(message_.Get(), 4, &status), block);
  EXPECT_EQ(status, VISA_S_MAX_COUNT);
  ASSERT_EQ(message_->put_TerminationCharacterEnabled(VARIANT_TRUE), S_OK);
  pty_.Send("reply\nrest");
  EXPECT_EQ(ReadBytes(message_.Get(), 100, &status), "reply\n");
  EXPECT_EQ(status, VISA_S_TERMINATION_CHARACTER);
}

TEST_F(SerialSessionTest, LastBitEndModeEndsTheReadAtTheMarkedByte) {
  Open();
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_END_IN, VISA_ASRL_END_LAST_BIT), S_OK);
  pty_.Send("ab\x81" "cd");
  HRESULT status = E_FAIL;
  EXPECT_EQ(ReadBytes(message_.Get(), 100, &status), "ab\x81");
  EXPECT_EQ(status, S_OK);
}

TEST_F(SerialSessionTest, EndOutTerminationCharacterFollowsTheData) {
  Open();
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_END_OUT, VISA_ASRL_END_TERMCHAR), S_OK);
  ASSERT_EQ(message_->put_TerminationCharacter('\r'), S_OK);
  ASSERT_EQ(WriteBytes(message_.Get(), "MEAS"), S_OK);
  EXPECT_EQ(pty_.Receive(5), "MEAS\r");
  ASSERT_EQ(message_->put_SendEndEnabled(VARIANT_FALSE), S_OK);
  ASSERT_EQ(WriteBytes(message_.Get(), "X"), S_OK);
  EXPECT_EQ(pty_.Receive(2, std::chrono::milliseconds(100)), "X");
}

// Lines waiting in the port are earlier input even though the port's flush
// drops them: ReadSTB waits, as after any, until the line stays quiet, and a
// line that comes in that wait is no status byte either.
TEST_F(SerialSessionTest, ReadStbDropsTheLinesThePortHeldAndWhatFollowsThem) {
  Open();
  ASSERT_EQ(message_->put_IOProtocol(VISA_PROT_4882_STRS), S_OK);
  ASSERT_EQ(session_->put_Timeout(5000), S_OK);
  pty_.Send("+16\n+17\n");
  ASSERT_TRUE(pty_.WaitUntilTerminalHolds(8));
  std::promise<void> later_sent;
  CBeforeNextSendOrPoll more_input([&] {
    pty_.Send("+18\n");
    EXPECT_TRUE(pty_.WaitUntilTerminalHolds(4));
    later_sent.set_value();
  });
  // The answer comes after the later line, whenever the request came.
  auto request = std::async(std::launch::async, [this, sent = later_sent.get_future()] {
    const std::string got = pty_.Receive(6);
    if (sent.wait_for(std::chrono::seconds(5)) == std::future_status::ready) pty_.Send("+72\n");
    return got;
  });
  SHORT status_byte = -1;
  EXPECT_EQ(message_->ReadSTB(&status_byte), S_OK);
  EXPECT_TRUE(more_input.Ran());
  EXPECT_EQ(status_byte, 72);
  EXPECT_EQ(request.get(), "*STB?\n");
}

// A pseudo-terminal keeps the speed, stop bits and flow control it is given
// (it forces 8 data bits without parity), so those are what these check.
TEST_F(SerialSessionTest, AttributesChangeTheLine) {
  Open();
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD, 115200), S_OK);
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_STOP_BITS, VISA_ASRL_STOP_TWO), S_OK);
  ASSERT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_FLOW_CNTRL, VISA_ASRL_FLOW_RTS_CTS), S_OK);
  const termios tio = LineSettings();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
  EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
  EXPECT_EQ(SetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD, 12345), VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD), 115200u);
}

TEST_F(SerialSessionTest, LineSettingsComeFromTheRegistry) {
  StoreSetting(L"BaudRate", L"19200");
  StoreSetting(L"StopBits", L"20");
  StoreSetting(L"FlowControl", L"2");
  Open();
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_ASRL_BAUD), 19200u);
  EXPECT_EQ(GetNumber(session_.Get(), VISA_ATTR_ASRL_STOP_BITS), static_cast<ULONG>(VISA_ASRL_STOP_TWO));
  const termios tio = LineSettings();
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), static_cast<tcflag_t>(CSTOPB | CRTSCTS));
}

TEST_F(SerialSessionTest, BadRegistrySettingIsABadSetup) {
  StoreSetting(L"DataBits", L"eight");
  EXPECT_EQ(OpenSession(pty_.ResourceName(), &session_), VISA_E_INVALID_SETUP);
  EXPECT_NE(ThreadErrorDescription().find(L"DataBits"), std::wstring::npos) << ThreadErrorDescription();
}

// A well-formed number that the port cannot do is a bad setup as well.
TEST_F(SerialSessionTest, StoredBaudRateThePortCannotDoIsABadSetup) {
  StoreSetting(L"BaudRate", L"12345");
  EXPECT_EQ(OpenSession(pty_.ResourceName(), &session_), VISA_E_INVALID_SETUP);
  EXPECT_FALSE(session_);
  EXPECT_NE(ThreadErrorDescription().find(L"baud rate 12345"), std::wstring::npos) << ThreadErrorDescription();
}

TEST_F(SerialSessionTest, PortHeldByAnotherSessionIsBusy) {
  Open();
  ComPtr<IVisaSession> second;
  EXPECT_EQ(OpenSession(pty_.ResourceName(), &second), VISA_E_RESOURCE_BUSY);
  session_->Close();
  EXPECT_EQ(OpenSession(pty_.ResourceName(), &second), S_OK);
}

TEST_F(SerialSessionTest, HangUpIsConnectionLost) {
  Open();
  ASSERT_EQ(session_->put_Timeout(1000), S_OK);
  pty_.CloseController();
  HRESULT status = S_OK;
  ReadBytes(message_.Get(), 10, &status);
  EXPECT_EQ(status, VISA_E_CONNECTION_LOST);
}

TEST(SerialSessionOpen, NothingButATerminalDeviceIsOpened) {
  ScopedRegistryRoot registry;
  const std::string fifo = registry.Folder() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = registry.Folder() + "/file";
  std::ofstream(file) << "x";
  for (const std::string& path : {fifo, file, std::string("/dev/null"), registry.Folder() + "/missing"}) {
    SCOPED_TRACE(path);
    ComPtr<IVisaSession> session;
    EXPECT_EQ(OpenSession(L"ASRL" + std::wstring(path.begin(), path.end()) + L"::INSTR", &session),
              VISA_E_RESOURCE_NOT_FOUND);
    EXPECT_NE(ThreadErrorDescription().find(L"serial port"), std::wstring::npos);
  }
}

// Watches a file for opens, by anyone, from its construction on.
class COpenWatch {
 public:
  explicit COpenWatch(const char* path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, path, IN_OPEN), 0) << path;
  }
  ~COpenWatch() { close(fd_); }
  COpenWatch(const COpenWatch&) = delete;
  COpenWatch& operator=(const COpenWatch&) = delete;

  // Whether an open was seen since the construction (the kernel queues the
  // event before the open returns).
  bool SawOpen() const {
    alignas(inotify_event) char events[4096];
    return read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// Whether refusing the name opened the device. A node of the machine's, such
// as /dev/null, other processes may open at any moment, but a refusal that
// opens it does so every time: three tries in which the watch saw an open
// mean it did.
bool RefusalOpensTheDevice(const std::wstring& name, const std::string& device) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const COpenWatch watch(device.c_str());
    ComPtr<IVisaSession> session;
    EXPECT_EQ(OpenSession(name, &session), VISA_E_RESOURCE_NOT_FOUND);
    EXPECT_NE(ThreadErrorDescription().find(L"not a terminal device"), std::wstring::npos) << ThreadErrorDescription();
    if (!watch.SawOpen()) return false;
  }
  return true;
}

// The nodes the refusals name: where this user may make device nodes that
// open in `folder`, nodes of the test's own for the machine's devices, which
// no other process opens (on a busy machine something opens /dev/null all
// the time); otherwise the machine's own. Empty for a device the machine
// lacks or this user may not read, and so not watch. An own node that does
// not open (a multiplexer away from its pts folder) still shows a refusal
// that tried it, by the failure's text.
class CDeviceNodes {
 public:
  explicit CDeviceNodes(std::string folder) : folder_(std::move(folder)) {
    const std::string null = Made("/dev/null");
    own_ = !null.empty() && close(open(null.c_str(), O_RDONLY | O_CLOEXEC)) == 0;
  }

  std::string Of(const char* device) const {
    if (access(device, R_OK) != 0) return "";
    return own_ ? Made(device) : device;
  }

 private:
  // A node in the folder with the device's number, named as the device; empty when it cannot be made.
  std::string Made(const char* device) const {
    struct stat info {};
    const std::string node = folder_ + "/" + std::filesystem::path(device).filename().string();
    if (stat(device, &info) != 0 || !S_ISCHR(info.st_mode)) return "";
    if (mknod(node.c_str(), S_IFCHR | 0600, info.st_rdev) != 0 && errno != EEXIST) return "";
    return node;
  }

  std::string folder_;
  bool own_ = false;
};

// The name that reaches `node` through "<folder>/../<folder's name>/".
std::string ThroughParent(const std::string& node) {
  const std::filesystem::path path(node);
  return (path.parent_path() / ".." / path.parent_path().filename() / path.filename()).string();
}

// Opening a device has effects of its own, so the path is known to be a
// terminal that is a port before anything is opened: neither devices that are
// no terminal nor the terminals that stand for another (the controlling
// terminal, the console, a virtual console, under any name) or make a new one
// (the pseudo-terminal multiplexer). A pseudo-terminal still opens. Devices
// this machine lacks, or this user may not read (and so not watch), are
// skipped.
TEST(SerialSessionOpen, DevicesThatAreNoTerminalAreNeverOpened) {
  ScopedRegistryRoot registry;
  const std::string nodes_folder = registry.Folder() + "/dev";
  ASSERT_TRUE(std::filesystem::create_directory(nodes_folder));
  const CDeviceNodes nodes(nodes_folder);
  const std::string null = nodes.Of("/dev/null");
  ASSERT_FALSE(null.empty());
  {
    const COpenWatch watch(null.c_str());
    close(open(null.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(watch.SawOpen()) << "inotify does not report opens here";
  }
  const std::string tty1 = nodes.Of("/dev/tty1");
  const std::string link = registry.Folder() + "/ttyS9";
  if (!tty1.empty()) {
    ASSERT_EQ(symlink(tty1.c_str(), link.c_str()), 0);
  }
  const std::string urandom = nodes.Of("/dev/urandom");
  const std::string full = nodes.Of("/dev/full");
  const struct {
    std::string name;  // of the resource, before its node
    std::string node;
    std::string suffix;
  } rows[] = {
      {"ASRL", null, "::INSTR"},
      {"ASRL", nodes.Of("/dev/zero"), "::INSTR"},
      {"ASRL", urandom.empty() ? "" : ThroughParent(urandom), "::INSTR"},
      {"asrl", full, ""},
      {"ASRL", nodes.Of("/dev/ptmx"), "::INSTR"},
      {"ASRL", nodes.Of("/dev/tty"), "::INSTR"},
      {"ASRL", nodes.Of("/dev/console"), "::INSTR"},
      {"ASRL", nodes.Of("/dev/tty0"), "::INSTR"},
      {"ASRL", tty1, "::INSTR"},
      {"ASRL", tty1.empty() ? "" : link, "::INSTR"},
  };
  for (const auto& row : rows) {
    if (row.node.empty()) continue;
    const std::wstring name = NarrowToWide(row.name + row.node + row.suffix);
    SCOPED_TRACE(name);
    EXPECT_FALSE(RefusalOpensTheDevice(name, std::filesystem::canonical(row.node).string()));
  }
  PseudoTerminal pty;
  ComPtr<IVisaSession> session;
  EXPECT_EQ(OpenSession(pty.ResourceName(), &session), S_OK) << ThreadErrorDescription();
}

}  // namespace
