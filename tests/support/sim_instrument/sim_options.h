// The command line of vq_sim_instrument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fault_mode.h"

struct SimOptions {
  uint16_t port = 0;                  // --port N: 0 lets the kernel choose
  bool pty = false;                   // --pty: also serve a pseudo-terminal
  std::string record_path;            // --record FILE: every byte received, appended as it comes
  FaultMode fault = FaultMode::None;  // --fault MODE
  int idle_seconds = 60;              // --idle S: ends after S seconds without a byte or a connection
  int lifetime_seconds = 600;         // --lifetime S: ends S seconds after it started
};

inline constexpr const char* kSimUsage =
    "usage: vq_sim_instrument [--port N] [--pty] [--record FILE]\n"
    "                         [--fault none|close|silent|garbage|split]\n"
    "                         [--idle SECONDS] [--lifetime SECONDS]\n";

// The options of argv, or nothing (with *error set) for a word it does not know
// or a value out of range.
std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv, std::string* error);
