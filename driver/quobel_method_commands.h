// The instrument commands of the ten model methods of IQuobel: the command
// format that the method's frame formats and pushes and, for a query that
// reads its reply with a format, that reply format.
#pragma once

#include <cstddef>

// X(Method, command format, reply format or nullptr)
#define QUOBEL_MODEL_METHODS(X)                                            \
  X(ConfigureMode, L"MODE %{QuobelModeEnum}s", nullptr)                    \
  X(QueryMode, L"MODE?", nullptr) /* the hook reads the reply itself */   \
  X(MeasureVoltage, L"V?", L"%lg")                                         \
  X(MeasureCurrent, L"I?", L"%lg")                                         \
  X(ConfigureSlewRate, L"SLEW %0.15lg", nullptr)                           \
  X(QuerySlewRate, L"SLEW?", L"SLEW %lg")                                  \
  X(ConfigureRange, L"RANGE %{QuobelRangeEnum}s", nullptr)                 \
  X(QueryRange, L"RANGE?", L"RANGE %{QuobelRangeEnum}s")                   \
  X(QueryInputTripRegister, L"ITR?", L"%hd")                               \
  X(QueryInputStateRegister, L"ISR?", L"%hd")

enum class QuobelMethod {
#define QUOBEL_MODEL_METHOD_ENUMERATOR(Method, command, reply) Method,
  QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_ENUMERATOR)
#undef QUOBEL_MODEL_METHOD_ENUMERATOR
};

struct CMethodCommandRow {
  QuobelMethod method;
  const wchar_t* command;
  const wchar_t* reply_format;  // null: no reply, or the hook reads it itself
};

inline constexpr CMethodCommandRow kMethodCommands[] = {
#define QUOBEL_MODEL_METHOD_ROW(Method, command, reply) {QuobelMethod::Method, command, reply},
    QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_ROW)
#undef QUOBEL_MODEL_METHOD_ROW
};

constexpr const CMethodCommandRow& MethodCommand(QuobelMethod method) {
  return kMethodCommands[static_cast<size_t>(method)];
}
