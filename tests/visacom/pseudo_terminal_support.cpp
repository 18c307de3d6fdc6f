/*
 * Opens a pseudo-terminal pair with openpty. The controller side is the test's end for writes,
 * reads and hang-ups. The terminal side stays open here so its settings and queued input can be
 * inspected. The name openpty reports is kept as the path that goes into the ASRL resource name.
 */
#include "pseudo_terminal_support.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "platform/text_encoding.h"

PseudoTerminal::PseudoTerminal() {
  char name[256] = "";
  // openpty writes the terminal's path into name, which must already be large enough for it.
  if (openpty(&controller_, &terminal_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  path_ = name;
}

PseudoTerminal::~PseudoTerminal() {
  CloseController();
  close(terminal_);
}

std::wstring PseudoTerminal::ResourceName() const { return L"ASRL" + NarrowToWide(path_) + L"::INSTR"; }

void PseudoTerminal::Send(const std::string& bytes) {
  // A short write counts as a failure, so Send never returns with only part of the bytes sent.
  if (write(controller_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("pty write failed");
  }
}

bool PseudoTerminal::WaitUntilTerminalHolds(size_t count, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int queued = 0;
    // FIONREAD gives the unread byte count waiting on the terminal side.
    if (ioctl(terminal_, FIONREAD, &queued) != 0) return false;
    if (queued >= 0 && static_cast<size_t>(queued) >= count) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PseudoTerminal::StopLine() {
  // The marker "#" follows XOFF. Once the marker is readable, XOFF has been processed before it.
  Send("\x13" "#");
  pollfd entry{terminal_, POLLIN, 0};
  if (poll(&entry, 1, 5000) != 1) throw std::runtime_error("the terminal never took XOFF");
  // Discards the terminal's unread input, which drops the marker.
  tcflush(terminal_, TCIFLUSH);
}

std::string PseudoTerminal::Receive(size_t count, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string received;
  char buffer[4096];
  while (received.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd entry{controller_, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    // Reading at most the missing count leaves later bytes for the next Receive.
    const ssize_t n = read(controller_, buffer, std::min(sizeof buffer, count - received.size()));
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

void PseudoTerminal::CloseController() {
  if (controller_ >= 0) close(controller_);
  // Set to -1 so that calling it again, as the destructor does, closes nothing twice.
  controller_ = -1;
}
