// The ten model methods of IQuobel as one table: instrument command, reply
// format, simulated answer and the frame's follow-up, one row per method of
// the list (quobel_method_list.h).
#pragma once

#include <cstddef>

#include "driver/quobel_method_list.h"

enum class QuobelMethod {
#define QUOBEL_MODEL_METHOD_ENUMERATOR(Name, ...) Name,
  QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_ENUMERATOR)
#undef QUOBEL_MODEL_METHOD_ENUMERATOR
};

inline constexpr size_t kModelMethodCount = 0
#define QUOBEL_MODEL_METHOD_COUNT(Name, ...) +1
    QUOBEL_MODEL_METHODS(QUOBEL_MODEL_METHOD_COUNT)
#undef QUOBEL_MODEL_METHOD_COUNT
    ;

struct CModelMethodRow {
  QuobelMethod method;  // the row's own method: rows stand in list order
  // What the method's frame formats (with the method's value, if it takes
  // one) and pushes as the pending command.
  const wchar_t* command;
  const wchar_t* reply_format = nullptr;  // null: no reply, or the hook reads it itself
  double simulated_answer = 0;            // what a plain query answers while simulating
  bool invalidates_levels = false;        // a success resets both levels on the instrument
};

const CModelMethodRow& ModelMethodRow(QuobelMethod method);
