// The state of the simulated electronic load: the settings its commands change
// and its queries report, the registers, and the input it measures.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// How a setting's value is written on the wire.
enum class SettingKind {
  Real,  // a number ("DROP 2.5")
  Word,  // one of the row's words ("MODE C"); the value is the word's index
};

// X(name, header, kind, words, power-on value). A Word setting's value is the
// index of its word in `words`; the power-on values are the instrument's *RST
// state.
#define VQ_SIM_LOAD_SETTINGS(X)                    \
  X(InputEnabled, "INP", Word, "01", 1)            \
  X(Mode, "MODE", Word, "CPRGV", 0)                \
  X(DropoutVoltage, "DROP", Real, "", 0.0)         \
  X(SlowStart, "SLOW", Word, "01", 1)              \
  X(TransientFrequency, "FREQ", Real, "", 0.01)    \
  X(TransientDutyCycle, "DUTY", Real, "", 1.0)     \
  X(VoltageLimit, "VLIM", Real, "", 10.0)          \
  X(CurrentLimit, "ILIM", Real, "", 10.0)          \
  X(ActiveLevelSelect, "LVLSEL", Word, "ABTVE", 0) \
  X(Enable600W, "600W", Word, "01", 1)             \
  X(Range, "RANGE", Word, "01", 0)                 \
  X(LevelA, "A", Real, "", 0.0)                    \
  X(LevelB, "B", Real, "", 0.0)                    \
  X(SlewRate, "SLEW", Real, "", 10000.0)

enum class Setting : size_t {
#define VQ_SIM_SETTING_ID(name, header, kind, words, initial) name,
  VQ_SIM_LOAD_SETTINGS(VQ_SIM_SETTING_ID)
#undef VQ_SIM_SETTING_ID
      Count
};

struct SettingRow {
  std::string_view header;
  SettingKind kind;
  std::string_view words;  // Word settings: one character per value, in value order
  double initial;
};

inline constexpr SettingRow kSettingRows[] = {
#define VQ_SIM_SETTING_ROW(name, header, kind, words, initial) {header, SettingKind::kind, words, initial},
    VQ_SIM_LOAD_SETTINGS(VQ_SIM_SETTING_ROW)
#undef VQ_SIM_SETTING_ROW
};
static_assert(std::size(kSettingRows) == static_cast<size_t>(Setting::Count));

// Values of the Mode setting, in the order of its words.
enum class LoadMode { Current, Power, Resistance, Conductance, Voltage };

// The status registers that the instrument keeps, in the order of kRegisterRows.
enum class Register : size_t { EventStatus, Error, InputTrip, InputState, Count };

struct RegisterRow {
  std::string_view name;   // the name that "SIM:REG <name> <value>" takes
  std::string_view query;  // the query that reads it
  bool clears_on_read;
};

inline constexpr RegisterRow kRegisterRows[] = {
    {"ESR", "*ESR?", true},
    {"EER", "EER?", true},
    {"ITR", "ITR?", true},
    {"ISR", "ISR?", false},
};
static_assert(std::size(kRegisterRows) == static_cast<size_t>(Register::Count));

// Bits of the event status register (IEEE 488.2).
inline constexpr int kCommandErrorBit = 0x20;

// The source the load draws from: an open-circuit voltage behind a resistance.
inline constexpr double kSourceVoltage = 10.0;
inline constexpr double kSourceResistance = 0.1;

class CLoadModel {
 public:
  CLoadModel() { Reset(); }

  // The *RST state: every setting at its power-on value. Registers keep theirs.
  void Reset();

  double Get(Setting setting) const { return settings_[static_cast<size_t>(setting)]; }
  void Set(Setting setting, double value);

  int ReadRegister(Register reg);  // clears it when its row says so
  void WriteRegister(Register reg, int value) { registers_[static_cast<size_t>(reg)] = value; }
  void OrRegister(Register reg, int bits) { registers_[static_cast<size_t>(reg)] |= bits; }
  // *CLS: every register that a read clears.
  void ClearStatus();

  // What the load measures at its input, in volts and amperes.
  double MeasuredVoltage() const;
  double MeasuredCurrent() const;

 private:
  std::array<double, static_cast<size_t>(Setting::Count)> settings_{};
  std::array<int, static_cast<size_t>(Register::Count)> registers_{};
};
