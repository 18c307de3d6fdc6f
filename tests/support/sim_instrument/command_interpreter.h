// Runs the instrument's program messages: one line, several commands separated
// by ";". Command headers and word arguments are matched in any letter case;
// replies are written in capitals. A command it does not understand (unknown
// header, missing or malformed argument) sets the command-error bit of the event
// status register and ends the message there, as IEEE 488.2 asks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bulk_replies.h"
#include "fault_mode.h"
#include "load_model.h"

// The "*IDN?" reply: manufacturer, model, serial number, firmware revision.
inline constexpr std::string_view kIdentity = "Vandrel,QuobelP,SIM000001,1.0";

class CCommandInterpreter {
 public:
  explicit CCommandInterpreter(FaultMode fault) : fault_(fault) {}

  // Runs every command of one message (without its line end). Returns the reply
  // to its queries, joined by ";" and ended with "\r\n" ("\n" after a block),
  // or the bytes "SIM:ANSWER" or "SIM:ANSWERTO" set, or kGarbageReply when it held a query "SIM:GARBLE" named, or nothing when
  // the message held no query. The reply stays valid until the next call; its storage is kept, so a bulk reply
  // costs one copy.
  std::optional<std::string_view> Execute(std::string_view message);
  // The length of the line end of the last reply: 1 after a block, else 2.
  size_t LineEndLength() const { return reply_.ends_with_block ? 1 : 2; }

  // A message that could not be taken whole (longer than the input limit).
  void RejectMessage() { load_.OrRegister(Register::EventStatus, kCommandErrorBit); }

  // The misbehaviour in force ("SIM:FAULT" changes it).
  FaultMode fault() const { return fault_; }

  // A reply that "SIM:LATE" delays: its first `at` bytes go at once, the rest
  // `ms` milliseconds later, as they stand.
  struct LateSplit {
    size_t at;
    int ms;
  };
  // The delay of the reply the last Execute returned, if "SIM:LATE" set one.
  std::optional<LateSplit> late() const { return reply_late_; }

 private:
  struct Reply {
    std::string bytes;
    bool ends_with_block = false;
  };
  // Runs one command with its argument (empty when none); false when it is not
  // understood.
  using Handler = bool (*)(CCommandInterpreter& self, std::string_view argument, Reply& reply);
  struct CommandRow {
    std::string_view header;
    bool takes_argument;
    Handler handler;
  };
  static const CommandRow kCommands[];

  bool RunCommand(std::string_view command, Reply& reply);
  bool RunSetting(std::string_view header, std::string_view argument, Reply& reply);
  bool RunRegisterQuery(std::string_view header, std::string_view argument, Reply& reply);
  bool IsGarbled(std::string_view header) const;

  CLoadModel load_;
  CBulkReplies bulk_;
  FaultMode fault_;
  Reply reply_;
  // What "*TST?" answers ("SIM:TST" sets it).
  int64_t self_test_result_ = 0;
  // What "SIM:ANSWER" set: the bytes of the next reply, in place of its own.
  std::optional<std::string> answer_;
  // What "SIM:ANSWERTO" set: the bytes of the reply to the next message that
  // holds `query`, in place of its own.
  struct TargetedAnswer {
    std::string query;
    std::string bytes;
  };
  std::optional<TargetedAnswer> answer_to_;
  // The queries "SIM:GARBLE" named: a message that holds one is answered with kGarbageReply.
  std::vector<std::string> garbled_queries_;
  // What "SIM:LATE" set for the next reply, and the delay of the last one.
  std::optional<LateSplit> late_;
  std::optional<LateSplit> reply_late_;
};
