#include "driver/quobel_methods.h"

#include <iterator>
#include <string_view>

namespace {

constexpr CModelMethodRow kModelMethods[] = {
    {.method = QuobelMethod::ConfigureMode, .command = L"MODE %{QuobelModeEnum}s", .invalidates_levels = true},
    // The hook reads and checks the reply itself.
    {.method = QuobelMethod::QueryMode, .command = L"MODE?"},
    {.method = QuobelMethod::MeasureVoltage, .command = L"V?", .reply_format = L"%lg", .simulated_answer = 10},
    {.method = QuobelMethod::MeasureCurrent, .command = L"I?", .reply_format = L"%lg", .simulated_answer = 8},
    {.method = QuobelMethod::ConfigureSlewRate, .command = L"SLEW %0.15lg"},
    {.method = QuobelMethod::QuerySlewRate,
     .command = L"SLEW?",
     .reply_format = L"SLEW %lg",
     .simulated_answer = 10000},
    {.method = QuobelMethod::ConfigureRange, .command = L"RANGE %{QuobelRangeEnum}s", .invalidates_levels = true},
    {.method = QuobelMethod::QueryRange, .command = L"RANGE?", .reply_format = L"RANGE %{QuobelRangeEnum}s"},
    {.method = QuobelMethod::QueryInputTripRegister, .command = L"ITR?", .reply_format = L"%hd"},
    {.method = QuobelMethod::QueryInputStateRegister, .command = L"ISR?", .reply_format = L"%hd"},
};

// Whether each method of the list takes a value (In) rather than hands one out.
constexpr bool kTakesValue[] = {
#define QUOBEL_MODEL_METHOD_TAKES_VALUE(Name, Direction, ...) std::string_view(#Direction) == "In",
    QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_TAKES_VALUE)
#undef QUOBEL_MODEL_METHOD_TAKES_VALUE
};

// Every row stands at its method's place with a command; a method that takes
// a value reads no reply and answers nothing, and only such a method's change
// resets the levels.
constexpr bool RowsFollowTheList() {
  for (size_t i = 0; i < std::size(kModelMethods); ++i) {
    const CModelMethodRow& row = kModelMethods[i];
    if (static_cast<size_t>(row.method) != i || row.command == nullptr) return false;
    const bool answers = row.reply_format != nullptr || row.simulated_answer != 0;
    if (kTakesValue[i] ? answers : row.invalidates_levels) return false;
  }
  return true;
}
static_assert(std::size(kModelMethods) == kModelMethodCount, "one row per model method of the list");
static_assert(RowsFollowTheList(), "rows in list order and shaped by the method's direction");

}  // namespace

const CModelMethodRow& ModelMethodRow(QuobelMethod method) { return kModelMethods[static_cast<size_t>(method)]; }
