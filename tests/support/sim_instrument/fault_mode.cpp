/*
 * Maps a fault word to its FaultMode by a case-insensitive scan of kFaultNames; any unlisted word
 * gives no mode, so "SIM:FAULT" fails as a command error.
 */
#include "fault_mode.h"

#include "text_words.h"

namespace {

struct FaultName {
  std::string_view word;
  FaultMode mode;
};

constexpr FaultName kFaultNames[] = {
    {"NONE", FaultMode::None},       {"CLOSE", FaultMode::Close}, {"SILENT", FaultMode::Silent},
    {"GARBAGE", FaultMode::Garbage}, {"SPLIT", FaultMode::Split}, {"RUNON", FaultMode::RunOn},
};

}  // namespace

std::optional<FaultMode> ParseFaultMode(std::string_view word) {
  for (const FaultName& name : kFaultNames) {
    if (EqualsIgnoringCase(word, name.word)) return name.mode;
  }
  return std::nullopt;
}
