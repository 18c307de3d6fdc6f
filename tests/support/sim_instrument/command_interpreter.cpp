/*
 * Executes program messages through the table of fixed commands, then two fallbacks tried in order
 * by RunCommand: register queries from kRegisterRows and settings from kSettingRows. Execute
 * splits a message at ";" and runs each command into the shared reply_. On the first failed
 * command it drops that command's output, sets the command-error bit and stops. Afterwards the
 * test overrides take precedence in a fixed order: SIM:ANSWER, then SIM:ANSWERTO, then SIM:GARBLE;
 * otherwise the joined reply gets its line end. SIM:ANSWER and SIM:ANSWERTO are used once, while a
 * garbled name keeps working.
 */
#include "command_interpreter.h"

#include <string>
#include <utility>

#include "text_words.h"

namespace {

// Registers hold signed 16-bit values, so a test can set any value a 16-bit
// register reply can carry, negative ones included.
constexpr int kMinRegisterValue = -32768;
constexpr int kMaxRegisterValue = 32767;
// The longest delay "SIM:LATE" takes (a test waits for the late bytes), and
// the farthest split: any reply is shorter.
constexpr int kMaxLateMs = 10000;
constexpr int64_t kMaxLateSplit = int64_t{1} << 30;
// A self-test result may be set well past 32 bits, as a faulty instrument may answer.
constexpr int64_t kMaxSelfTestResult = 999999999999;

// Splits "HEADER argument" at the first blank; the argument without blanks around it.
std::pair<std::string_view, std::string_view> SplitHeader(std::string_view command) {
  // Only the first blank or tab splits: "SIM:REG ESR 5" gives "SIM:REG" and "ESR 5", which the
  // handler splits again.
  const size_t blank = command.find_first_of(" \t");
  // A command with no blank has an empty argument, which RunCommand reads as none given.
  if (blank == std::string_view::npos) return {command, {}};
  return {command.substr(0, blank), TrimBlanks(command.substr(blank))};
}

// An empty header is not a query.
bool IsQuery(std::string_view header) { return !header.empty() && header.back() == '?'; }

}  // namespace

// Headers are matched in any letter case. takes_argument must agree with whether an argument was
// given, so "*IDN? X" or a bare "SIM:TST" fails before its handler runs.
const CCommandInterpreter::CommandRow CCommandInterpreter::kCommands[] = {
    {"*IDN?", false,
     [](CCommandInterpreter&, std::string_view, Reply& reply) {
       reply.bytes += kIdentity;
       return true;
     }},
    {"*OPC?", false,
     [](CCommandInterpreter&, std::string_view, Reply& reply) {
       reply.bytes += '1';
       return true;
     }},
    {"*TST?", false,
     [](CCommandInterpreter& self, std::string_view, Reply& reply) {
       reply.bytes += std::to_string(self.self_test_result_);
       return true;
     }},
    {"*RST", false,
     [](CCommandInterpreter& self, std::string_view, Reply&) {
       self.load_.Reset();
       return true;
     }},
    {"*CLS", false,
     [](CCommandInterpreter& self, std::string_view, Reply&) {
       self.load_.ClearStatus();
       return true;
     }},
    {"V?", false,
     [](CCommandInterpreter& self, std::string_view, Reply& reply) {
       AppendReal(reply.bytes, self.load_.MeasuredVoltage());
       return true;
     }},
    {"I?", false,
     [](CCommandInterpreter& self, std::string_view, Reply& reply) {
       AppendReal(reply.bytes, self.load_.MeasuredCurrent());
       return true;
     }},
    {"SIM:LIST?", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply& reply) {
       // The range given to ParseInteger is the one List and Block require.
       const std::optional<int64_t> count = ParseInteger(arg, 0, kMaxBulkCount);
       if (count) reply.bytes += self.bulk_.List(static_cast<uint64_t>(*count));
       return count.has_value();
     }},
    {"SIM:BLOCK?", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply& reply) {
       const std::optional<int64_t> count = ParseInteger(arg, 0, kMaxBulkCount);
       if (!count) return false;
       reply.bytes += self.bulk_.Block(static_cast<uint64_t>(*count));
       // Marks the reply so its line end is "\n" alone; a later query in the same message clears
       // the mark before it runs.
       reply.ends_with_block = true;
       return true;
     }},
    {"SIM:DATA?", true,
     [](CCommandInterpreter&, std::string_view arg, Reply& reply) {
       const std::optional<std::string> data = ParseHexBytes(arg);
       if (!data) return false;
       AppendBlock(reply.bytes, *data);
       reply.ends_with_block = true;
       return true;
     }},
    {"SIM:ANSWER", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       // The parse result is stored even when it fails, so a malformed argument also clears an
       // answer set before.
       self.answer_ = ParseHexBytes(arg);
       return self.answer_.has_value();
     }},
    {"SIM:ANSWERTO", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       const auto [query, hex] = SplitHeader(arg);
       std::optional<std::string> bytes = ParseHexBytes(hex);
       // The target must be a query header and the hex part must not be empty.
       if (!IsQuery(query) || hex.empty() || !bytes) return false;
       // Only one target is held; a new one replaces the old.
       self.answer_to_ = TargetedAnswer{std::string(query), std::move(*bytes)};
       return true;
     }},
    {"SIM:GARBLE", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       if (!IsQuery(arg)) return false;
       // Nothing in this file removes a name, so a garbled query stays garbled for the
       // interpreter's life; a repeated name is stored again.
       self.garbled_queries_.emplace_back(arg);
       return true;
     }},
    {"SIM:LATE", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       const auto [at_text, ms_text] = SplitHeader(arg);
       const std::optional<int64_t> at = ParseInteger(at_text, 0, kMaxLateSplit);
       const std::optional<int64_t> ms = ParseInteger(ms_text, 0, kMaxLateMs);
       if (!at || !ms) return false;
       // Applies to the reply of this same message when it holds a successful query, else to the
       // next reply that is sent.
       self.late_ = LateSplit{static_cast<size_t>(*at), static_cast<int>(*ms)};
       return true;
     }},
    {"SIM:TST", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       // The range is symmetric, -999999999999 to 999999999999, well past 32 bits.
       const std::optional<int64_t> result = ParseInteger(arg, -kMaxSelfTestResult, kMaxSelfTestResult);
       if (result) self.self_test_result_ = *result;
       return result.has_value();
     }},
    {"SIM:FAULT", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       const std::optional<FaultMode> mode = ParseFaultMode(arg);
       if (mode) self.fault_ = *mode;
       return mode.has_value();
     }},
    {"SIM:REG", true,
     [](CCommandInterpreter& self, std::string_view arg, Reply&) {
       const auto [name, value_text] = SplitHeader(arg);
       const std::optional<int64_t> value = ParseInteger(value_text, kMinRegisterValue, kMaxRegisterValue);
       if (!value) return false;
       // A row's position in kRegisterRows is its Register value.
       for (size_t i = 0; i < std::size(kRegisterRows); ++i) {
         if (!EqualsIgnoringCase(name, kRegisterRows[i].name)) continue;
         self.load_.WriteRegister(static_cast<Register>(i), static_cast<int>(*value));
         return true;
       }
       return false;
     }},
};

std::optional<std::string_view> CCommandInterpreter::Execute(std::string_view message) {
  // The previous reply and its delay are dropped; the string's storage is reused.
  reply_.bytes.clear();
  reply_late_.reset();
  bool queried = false;
  bool garbled = false;
  bool targeted = false;
  while (!message.empty()) {
    const size_t separator = message.find(';');
    const std::string_view command = TrimBlanks(message.substr(0, separator));
    // Empty commands are skipped: "*RST;;V?" runs two commands, and a trailing ";" adds none.
    message = separator == std::string_view::npos ? std::string_view() : message.substr(separator + 1);
    if (command.empty()) continue;
    const std::string_view header = SplitHeader(command).first;
    const bool query = IsQuery(header);
    // Garbling and targeting are noted before the command runs, so a query that then fails still
    // counts when an earlier query succeeded.
    garbled = garbled || (query && IsGarbled(header));
    targeted = targeted || (query && answer_to_ && EqualsIgnoringCase(header, answer_to_->query));
    const size_t reply_size = reply_.bytes.size();
    if (query) {
      // Successive query replies are joined by ";": "V?;I?" gives the voltage, ";", then the
      // current.
      if (queried) reply_.bytes += ';';
      // Only the last query decides the line end: a block followed by another query ends with
      // "\r\n".
      reply_.ends_with_block = false;
    }
    if (!RunCommand(command, reply_)) {
      // Only the failed command's output is dropped; replies of earlier queries stay and are still
      // sent.
      reply_.bytes.resize(reply_size);
      load_.OrRegister(Register::EventStatus, kCommandErrorBit);
      break;
    }
    queried = queried || query;
  }
  // With no successful query nothing is sent, and a pending SIM:LATE waits for the next reply.
  if (!queried) return std::nullopt;
  // A pending delay is consumed by this reply alone.
  reply_late_ = std::exchange(late_, std::nullopt);
  if (answer_) {
    // The reply a test asked for, exactly; its end is the last byte.
    reply_.bytes = std::move(*answer_);
    reply_.ends_with_block = true;
    answer_.reset();
    return reply_.bytes;
  }
  if (targeted) {
    // targeted can be true only while answer_to_ holds a value.
    reply_.bytes = std::move(answer_to_->bytes);
    reply_.ends_with_block = true;
    answer_to_.reset();
    return reply_.bytes;
  }
  if (garbled) {
    // kGarbageReply already carries its own line end.
    reply_.bytes = kGarbageReply;
    reply_.ends_with_block = false;
    return reply_.bytes;
  }
  reply_.bytes += reply_.ends_with_block ? "\n" : "\r\n";
  return reply_.bytes;
}

bool CCommandInterpreter::IsGarbled(std::string_view header) const {
  for (const std::string& garbled : garbled_queries_) {
    if (EqualsIgnoringCase(header, garbled)) return true;
  }
  return false;
}

bool CCommandInterpreter::RunCommand(std::string_view command, Reply& reply) {
  const auto [header, argument] = SplitHeader(command);
  for (const CommandRow& row : kCommands) {
    if (!EqualsIgnoringCase(header, row.header)) continue;
    // The first matching row decides; a row given the wrong argument shape fails without trying
    // the fallbacks.
    return row.takes_argument != argument.empty() && row.handler(*this, argument, reply);
  }
  // Register queries are tried before settings; a header matching neither fails the command.
  return RunRegisterQuery(header, argument, reply) || RunSetting(header, argument, reply);
}

bool CCommandInterpreter::RunRegisterQuery(std::string_view header, std::string_view argument, Reply& reply) {
  for (size_t i = 0; i < std::size(kRegisterRows); ++i) {
    if (!EqualsIgnoringCase(header, kRegisterRows[i].query)) continue;
    if (!argument.empty()) return false;
    // Reading clears the register when its row says so.
    reply.bytes += std::to_string(load_.ReadRegister(static_cast<Register>(i)));
    return true;
  }
  return false;
}

// "HEADER?" answers "HEADER value"; "HEADER value" sets it.
bool CCommandInterpreter::RunSetting(std::string_view header, std::string_view argument, Reply& reply) {
  const bool query = IsQuery(header);
  // The "?" is stripped so that "MODE?" matches the row "MODE".
  if (query) header.remove_suffix(1);
  for (size_t i = 0; i < std::size(kSettingRows); ++i) {
    const SettingRow& row = kSettingRows[i];
    if (!EqualsIgnoringCase(header, row.header)) continue;
    const Setting setting = static_cast<Setting>(i);
    if (query) {
      if (!argument.empty()) return false;
      // The reply echoes the table's header in capitals: "mode?" answers "MODE C" in the power-on
      // state.
      reply.bytes.append(row.header).push_back(' ');
      if (row.kind == SettingKind::Real) {
        AppendReal(reply.bytes, load_.Get(setting));
      } else {
        // A word setting's stored value is the index of its word.
        reply.bytes += row.words[static_cast<size_t>(load_.Get(setting))];
      }
      return true;
    }
    if (row.kind == SettingKind::Real) {
      const std::optional<double> value = ParseReal(argument);
      // Set may change other settings too: a new MODE resets both levels and switches the input
      // off.
      if (value) load_.Set(setting, *value);
      return value.has_value();
    }
    // A word argument is one character: "MODE p" sets Mode to 1, the Power mode.
    for (size_t word = 0; argument.size() == 1 && word < row.words.size(); ++word) {
      if (!EqualsIgnoringCase(argument, row.words.substr(word, 1))) continue;
      load_.Set(setting, static_cast<double>(word));
      return true;
    }
    return false;
  }
  return false;
}
