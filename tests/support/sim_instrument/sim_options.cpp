/*
 * Turns the program's argv into SimOptions by looking each word up in a table of rows and letting
 * that row's function check and store the value. Options may come in any order, and a repeated
 * option overwrites the earlier one. The first unknown word, missing value or rejected value ends
 * parsing with a message and no options.
 */
#include "sim_options.h"

#include <string_view>

#include "text_words.h"

namespace {

// One day, the upper bound for --idle and --lifetime.
constexpr int64_t kMaxSeconds = 24 * 60 * 60;

// Applies the value of one option; false when the value does not fit it.
using ApplyValue = bool (*)(SimOptions& options, std::string_view value);

struct OptionRow {
  std::string_view name;
  bool takes_value;
  ApplyValue apply;  // given the empty value when the option takes none
};

// Accepts 1 to kMaxSeconds and otherwise leaves field as it was, so "0" or "90000" is rejected and
// the default stays.
bool ApplySeconds(int& field, std::string_view value) {
  const std::optional<int64_t> seconds = ParseInteger(value, 1, kMaxSeconds);
  if (seconds) field = static_cast<int>(*seconds);
  return seconds.has_value();
}

constexpr OptionRow kOptionRows[] = {
    {"--port", true,
     [](SimOptions& options, std::string_view value) {
       // The whole 16-bit range is accepted, so "65536" or "-1" fails here.
       const std::optional<int64_t> port = ParseInteger(value, 0, 65535);
       if (port) options.port = static_cast<uint16_t>(*port);
       return port.has_value();
     }},
    {"--pty", false,
     [](SimOptions& options, std::string_view) {
       options.pty = true;
       return true;
     }},
    {"--record", true,
     [](SimOptions& options, std::string_view value) {
       options.record_path = value;
       return !value.empty();
     }},
    {"--fault", true,
     [](SimOptions& options, std::string_view value) {
       const std::optional<FaultMode> mode = ParseFaultMode(value);
       if (mode) options.fault = *mode;
       return mode.has_value();
     }},
    {"--idle", true,
     [](SimOptions& options, std::string_view value) { return ApplySeconds(options.idle_seconds, value); }},
    {"--lifetime", true,
     [](SimOptions& options, std::string_view value) { return ApplySeconds(options.lifetime_seconds, value); }},
};

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptionRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(int argc, const char* const* argv, std::string* error) {
  SimOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    const OptionRow* row = FindOption(name);
    if (row == nullptr) {
      *error = "unknown option " + std::string(name);
      return std::nullopt;
    }
    // A value is consumed only when the row needs one and a word follows it. "--idle" as the last
    // word leaves has_value false, and the mismatch with takes_value reports the error. A flag's
    // apply gets "", and the next word is looked up as an option of its own.
    const bool has_value = row->takes_value && i + 1 < argc;
    if (row->takes_value != has_value || !row->apply(options, has_value ? argv[++i] : "")) {
      *error = "bad or missing value for " + std::string(name);
      return std::nullopt;
    }
  }
  return options;
}
