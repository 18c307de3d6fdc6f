#include "visacom/serial_channel.h"

#include <fcntl.h>
#include <linux/major.h>
#include <linux/vt.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/text_encoding.h"
#include "visacom/visa_failure.h"

namespace visacom {
namespace {

struct BaudRate {
  ULONG rate;
  speed_t speed;
};
constexpr BaudRate kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

constexpr tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};

HRESULT NotFound(const std::string& path, const std::string& why) {
  return Fail(VISA_E_RESOURCE_NOT_FOUND, NarrowToWide("The serial port " + path + " cannot be opened: " + why));
}

HRESULT Busy(const std::string& path) {
  return Fail(VISA_E_RESOURCE_BUSY, NarrowToWide("The serial port " + path + " is in use by another session."));
}

// Unix98 pseudo-terminal devices have these majors and no entry under
// /sys/dev/char.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// Terminal devices that are no port of their own, by device number, as links
// may name them too: the controlling terminal, the console and the
// pseudo-terminal multiplexer (each open makes a new pair), then the virtual
// consoles (tty0 is whichever is shown), below the serial ports' minors.
struct DeviceRange {
  unsigned major;
  unsigned first_minor;
  unsigned last_minor;
};
constexpr DeviceRange kNoPort[] = {
    {TTYAUX_MAJOR, 0, 2},
    {TTY_MAJOR, 0, MAX_NR_CONSOLES},
};

bool IsNoPort(dev_t device) {
  return std::ranges::any_of(kNoPort, [&](const DeviceRange& range) {
    return major(device) == range.major && minor(device) >= range.first_minor && minor(device) <= range.last_minor;
  });
}

// Whether the character device is a terminal that is a port, told by its
// number and the kernel's device class without opening it.
bool IsTerminalDevice(dev_t device) {
  if (IsNoPort(device)) return false;
  if (major(device) >= kPtySlaveMajorFirst && major(device) <= kPtySlaveMajorLast) return true;
  const std::string link = "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) +
                           "/subsystem";
  char target[256];
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return false;
  const std::string_view subsystem(target, static_cast<size_t>(length));
  return subsystem.ends_with("/tty");
}

// Opening a device has effects of its own (a watchdog arms, a tape rewinds on
// close), so the path is first only looked at (O_PATH runs no driver), and
// the device it names is opened through that look once it is known to be a
// terminal; the descriptor is checked again afterwards.
HRESULT OpenTerminal(const std::string& path, int* fd, dev_t* device) {
  const int look = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (look < 0) return NotFound(path, std::string(std::strerror(errno)) + ".");
  struct stat info {};
  if (fstat(look, &info) != 0 || !S_ISCHR(info.st_mode) || !IsTerminalDevice(info.st_rdev)) {
    close(look);
    return NotFound(path, "it is not a terminal device.");
  }
  *device = info.st_rdev;
  const std::string looked_at = "/proc/self/fd/" + std::to_string(look);
  *fd = open(looked_at.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  const int open_error = errno;
  close(look);
  if (*fd < 0) {
    if (open_error == EBUSY) return Busy(path);
    return NotFound(path, std::string(std::strerror(open_error)) + ".");
  }
  if (!isatty(*fd)) {
    close(*fd);
    *fd = -1;
    return NotFound(path, "it is not a terminal device.");
  }
  return S_OK;
}

}  // namespace

HRESULT CSerialChannel::Open(const std::string& path, std::unique_ptr<CByteChannel>* channel, dev_t* device) {
  int fd = -1;
  RETURN_IF_FAILED(OpenTerminal(path, &fd, device));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Busy(path);
  }
  // From here the descriptor is the channel's, and closing it drops the flock.
  std::unique_ptr<CSerialChannel> opened(new CSerialChannel(fd));
  if (opened->wake_fd_ < 0) return IoFailure("eventfd", errno);
  ioctl(fd, TIOCEXCL);
  RETURN_IF_FAILED(opened->Configure(opened->line_));
  tcflush(fd, TCIOFLUSH);
  *channel = std::move(opened);
  return S_OK;
}

CSerialChannel::CSerialChannel(int fd) : CByteChannel(fd), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CSerialChannel::~CSerialChannel() {
  // Exclusive mode belongs to the terminal, which may outlive this descriptor.
  ioctl(Fd(), TIOCNXCL);
  if (wake_fd_ >= 0) close(wake_fd_);
}

void CSerialChannel::Interrupt() {
  CByteChannel::Interrupt();
  eventfd_write(wake_fd_, 1);
}

HRESULT CSerialChannel::Configure(const LineSettings& settings) {
  const BaudRate* rate = nullptr;
  for (const BaudRate& candidate : kBaudRates) {
    if (candidate.rate == settings.baud) rate = &candidate;
  }
  if (!rate) {
    return Fail(VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED,
                L"The baud rate " + std::to_wstring(settings.baud) + L" is not supported by this serial port.");
  }
  termios tio{};
  if (tcgetattr(Fd(), &tio) != 0) {
    return Fail(VISA_E_IO, NarrowToWide(std::string("Reading the serial line settings failed: ") + std::strerror(errno)));
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | kDataBits[settings.data_bits - 5];
  if (settings.parity != 0) tio.c_cflag |= PARENB;
  if (settings.parity == 1 || settings.parity == 3) tio.c_cflag |= PARODD;
  if (settings.parity >= 3) tio.c_cflag |= CMSPAR;
  if (settings.stop_bits == 20) tio.c_cflag |= CSTOPB;
  if (settings.flow_control == 2) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (settings.flow_control == 1) tio.c_iflag |= IXON | IXOFF;
  // A non-blocking read of an empty line must say EAGAIN (and wait in poll):
  // with VMIN 0 it returns 0, which reads as a line that was hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, rate->speed);
  cfsetospeed(&tio, rate->speed);
  if (tcsetattr(Fd(), TCSANOW, &tio) != 0) {
    return Fail(VISA_E_ATTRIBUTE_VALUE_NOT_SUPPORTED,
                NarrowToWide(std::string("The serial port refused the line settings: ") + std::strerror(errno) + "."));
  }
  return S_OK;
}

HRESULT CSerialChannel::Apply(LONG attribute, ULONG value) {
  LineSettings next = line_;
  if (attribute == VISA_ATTR_ASRL_BAUD) {
    next.baud = value;
  } else if (attribute == VISA_ATTR_ASRL_DATA_BITS) {
    next.data_bits = value;
  } else if (attribute == VISA_ATTR_ASRL_PARITY) {
    next.parity = value;
  } else if (attribute == VISA_ATTR_ASRL_STOP_BITS) {
    next.stop_bits = value;
  } else if (attribute == VISA_ATTR_ASRL_FLOW_CNTRL) {
    next.flow_control = value;
  } else {
    if (attribute == VISA_ATTR_ASRL_END_OUT) end_out_ = value;
    if (attribute == VISA_ATTR_TERMCHAR) termination_character_ = static_cast<BYTE>(value);
    return S_OK;
  }
  RETURN_IF_FAILED(Configure(next));
  line_ = next;
  return S_OK;
}

HRESULT CSerialChannel::DiscardInput(const CDeadline& deadline, bool input_found) {
  // What the flush drops was found all the same: the quiet wait follows it.
  const bool queued = Ready() > 0;
  tcflush(Fd(), TCIFLUSH);
  return CByteChannel::DiscardInput(deadline, input_found || queued);
}

HRESULT CSerialChannel::SendEnd(const CDeadline& deadline) {
  if (end_out_ == VISA_ASRL_END_TERMCHAR) {
    size_t sent = 0;
    return Send(std::span<const BYTE>(&termination_character_, 1), deadline, &sent);
  }
  if (end_out_ == VISA_ASRL_END_BREAK) {
    RETURN_IF_FAILED(DrainOutput(deadline));
    if (tcsendbreak(Fd(), 0) != 0) return Fail(VISA_E_IO, L"Sending a break failed.");
  }
  return S_OK;
}

HRESULT CSerialChannel::DrainOutput(const CDeadline& deadline) {
  constexpr int kCheckMilliseconds = 5;
  for (;;) {
    int queued = 0;
    if (ioctl(Fd(), TIOCOUTQ, &queued) != 0) return IoFailure("ioctl(TIOCOUTQ)", errno);
    if (queued <= 0) return S_OK;
    if (Interrupted()) return InterruptedFailure();
    if (deadline.Passed()) return Fail(VISA_E_TIMEOUT, L"The serial port did not send its queued bytes in time.");
    const int left = deadline.PollMilliseconds();
    pollfd wake{wake_fd_, POLLIN, 0};
    poll(&wake, 1, left < 0 ? kCheckMilliseconds : std::min(left, kCheckMilliseconds));
  }
}

long CSerialChannel::SendSome(std::span<const BYTE> bytes) { return write(Fd(), bytes.data(), bytes.size()); }

}  // namespace visacom
