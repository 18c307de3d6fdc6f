// How the simulated instrument misbehaves when it sends a reply. One mode is in
// force at a time; it applies to every reply on every channel until changed.
#pragma once

#include <optional>
#include <string_view>

enum class FaultMode {
  None,     // replies as they are
  Close,    // send the first half of the reply, then drop the connection
  Silent,   // send nothing
  Garbage,  // send kGarbageReply instead of the reply
  Split,    // send the reply one byte per write
};

// The bytes sent in place of every reply in FaultMode::Garbage: no number, a
// block marker without a length, bytes above 0x7F, then the usual line end.
inline constexpr std::string_view kGarbageReply = "#?\xff\xfe garbage \x01\r\n";

// The mode named by `word` ("NONE", "CLOSE", "SILENT", "GARBAGE", "SPLIT"; any
// letter case), or nothing for any other word.
std::optional<FaultMode> ParseFaultMode(std::string_view word);
