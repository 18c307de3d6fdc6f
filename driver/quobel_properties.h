// The properties of IQuobel as one table: cache key, instrument commands,
// reply format, range, simulated default and which frame steps apply.
#pragma once

#include "platform/com_types.h"

enum class QuobelProperty {
  InputEnabled,
  OperatingMode,
  Dropout_Voltage,
  SlowStartEnabled,
  TransientFrequency,
  TransientDutyCycle,
  VoltageLimit,
  CurrentLimit,
  ActiveLevelSelect,
  Enable600WMode,
  OperatingRange,
  LevelA,
  LevelB,
};

struct CPropertyRow {
  const wchar_t* key;           // cache key, the property's display name
  const wchar_t* get_command;   // null: the property never reads the instrument
  const wchar_t* reply_format;  // null: the hook reads the reply itself
  const wchar_t* put_command;
  bool uses_cache;              // the cache short-cut and update of the entry
  bool simulates_in_entry;      // LevelA simulates in its hooks, after formatting
  bool ranged;                  // checked against [minimum, maximum] while RangeCheck is on
  double minimum;
  double maximum;
  double simulated_default;     // the simulated answer while the entry is invalid
  bool is_enumeration;          // written through the enumeration formatter
};

const CPropertyRow& PropertyRow(QuobelProperty property);

// Whether the value lies inside the range; NaN and infinities never do.
bool InRange(const CPropertyRow& row, double value);
