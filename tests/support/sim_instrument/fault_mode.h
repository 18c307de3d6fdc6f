// How the simulated instrument misbehaves when it sends a reply. One mode is in
// force at a time; it applies to every reply on every channel until changed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

enum class FaultMode {
  None,     // replies as they are
  Close,    // send the first half of the reply, then drop the connection
  Silent,   // send nothing
  Garbage,  // send kGarbageReply instead of the reply
  Split,    // send the reply one byte per write
  RunOn,    // send the reply, then kRunOnBytes blanks, and only then its line end
};

// The bytes sent in place of every reply in FaultMode::Garbage: no number, a
// block marker without a length, bytes above 0x7F, then the usual line end.
inline constexpr std::string_view kGarbageReply = "#?\xff\xfe garbage \x01\r\n";

// The blanks a run-on reply holds before its line end: far more than a test
// lets a controller read of one reply, so to it the reply never ends.
inline constexpr size_t kRunOnBytes = size_t{4} << 20;

// The mode named by `word` ("NONE", "CLOSE", "SILENT", "GARBAGE", "SPLIT",
// "RUNON"; any letter case), or nothing for any other word.
std::optional<FaultMode> ParseFaultMode(std::string_view word);
