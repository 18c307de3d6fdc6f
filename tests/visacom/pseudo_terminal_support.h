// A pseudo-terminal pair: the component opens the terminal side by its path,
// the test plays the instrument on the controller side.
#pragma once

#include <chrono>
#include <string>

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& Path() const { return path_; }
  // "ASRL<path>::INSTR".
  std::wstring ResourceName() const;
  // The terminal side, as the test keeps it open (for its settings).
  int Terminal() const { return terminal_; }

  void Send(const std::string& bytes);
  // Waits until the terminal side holds at least `count` unread bytes: the
  // kernel takes what was sent on a worker of its own. False after the timeout.
  bool WaitUntilTerminalHolds(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Sends XOFF and returns once the terminal has taken it, so the port's
  // next write meets a stopped line. The kernel takes input in order on a
  // worker of its own: a marker sent after XOFF that has become readable
  // shows XOFF taken; the marker is then dropped from the input.
  void StopLine();
  std::string Receive(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Hangs up: the terminal side then reads as closed.
  void CloseController();

 private:
  int controller_ = -1;
  int terminal_ = -1;
  std::string path_;
};
