#include "load_model.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kShortCircuitCurrent = kSourceVoltage / kSourceResistance;
constexpr double kPowerModeLevel = 400.0;

size_t Index(Setting setting) { return static_cast<size_t>(setting); }

// The current the load draws from the source at `level`, before any limit.
double DrawnCurrent(LoadMode mode, double level) {
  level = std::max(level, 0.0);
  switch (mode) {
    case LoadMode::Current:
      return level;
    case LoadMode::Resistance:
      return kSourceVoltage / (level + kSourceResistance);
    case LoadMode::Conductance:
      return kSourceVoltage * level / (1.0 + level * kSourceResistance);
    case LoadMode::Voltage:
      return (kSourceVoltage - std::min(level, kSourceVoltage)) / kSourceResistance;
    case LoadMode::Power: {
      // V * I = P with V = Voc - Rs * I; beyond the source's maximum power the
      // load sits at the maximum power point.
      const double discriminant = kSourceVoltage * kSourceVoltage - 4.0 * kSourceResistance * level;
      return (kSourceVoltage - std::sqrt(std::max(discriminant, 0.0))) / (2.0 * kSourceResistance);
    }
  }
  return 0.0;
}

}  // namespace

void CLoadModel::Reset() {
  for (size_t i = 0; i < settings_.size(); ++i) settings_[i] = kSettingRows[i].initial;
}

void CLoadModel::Set(Setting setting, double value) {
  settings_[Index(setting)] = value;
  if (setting != Setting::Mode) return;
  // A mode change switches the input and the 600 W mode off, selects the high
  // range and resets both levels.
  const double level = static_cast<LoadMode>(value) == LoadMode::Power ? kPowerModeLevel : 0.0;
  settings_[Index(Setting::InputEnabled)] = 0;
  settings_[Index(Setting::Enable600W)] = 0;
  settings_[Index(Setting::Range)] = 0;
  settings_[Index(Setting::LevelA)] = level;
  settings_[Index(Setting::LevelB)] = level;
}

int CLoadModel::ReadRegister(Register reg) {
  const size_t index = static_cast<size_t>(reg);
  const int value = registers_[index];
  if (kRegisterRows[index].clears_on_read) registers_[index] = 0;
  return value;
}

void CLoadModel::ClearStatus() {
  for (size_t i = 0; i < registers_.size(); ++i) {
    if (kRegisterRows[i].clears_on_read) registers_[i] = 0;
  }
}

double CLoadModel::MeasuredCurrent() const {
  if (Get(Setting::InputEnabled) == 0) return 0.0;
  const bool level_b = Get(Setting::ActiveLevelSelect) == 1;
  const double level = Get(level_b ? Setting::LevelB : Setting::LevelA);
  double current =
      std::clamp(DrawnCurrent(static_cast<LoadMode>(Get(Setting::Mode)), level), 0.0, kShortCircuitCurrent);
  // A current limit of zero means no limit.
  if (Get(Setting::CurrentLimit) > 0) current = std::min(current, Get(Setting::CurrentLimit));
  return current;
}

double CLoadModel::MeasuredVoltage() const { return kSourceVoltage - kSourceResistance * MeasuredCurrent(); }
