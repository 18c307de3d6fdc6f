#include "driver/quobel_properties.h"

#include <cmath>

namespace {

constexpr CPropertyRow kProperties[] = {
    // key, get, reply format, put, cache, simulates, ranged, min, max, default, enumeration
    {L"IQuobel.InputEnabled", L"INP?", nullptr, L"INP %{VARIANT_BOOL}s", false, true, false, 0, 0, -1, true},
    {L"IQuobel.OperatingMode", L"MODE?", L"MODE %{QuobelModeEnum}s", L"MODE %{QuobelModeEnum}s", true, true, false,
     0, 0, 0, true},
    {L"IQuobel.Dropout_Voltage", L"DROP?", L"DROP %lg", L"DROP %0.15lg", false, true, true, 0, 80, 0.0, false},
    {L"IQuobel.SlowStartEnabled", L"SLOW?", L"SLOW %{VARIANT_BOOL}s", L"SLOW %{VARIANT_BOOL}s", false, true, false, 0,
     0, -1, true},
    {L"IQuobel.TransientFrequency", L"FREQ?", L"FREQ %lg", L"FREQ %0.15lg", true, true, true, 0.01, 10000, 0.01, false},
    {L"IQuobel.TransientDutyCycle", L"DUTY?", L"DUTY %lg", L"DUTY %0.15lg", true, true, true, 1, 99, 1.0, false},
    {L"IQuobel.VoltageLimit", L"VLIM?", L"VLIM %lg", L"VLIM %0.15lg", false, true, true, 0, 80, 10.0, false},
    {L"IQuobel.CurrentLimit", L"ILIM?", L"ILIM %lg", L"ILIM %0.15lg", false, true, true, 0, 80, 10.0, false},
    {L"IQuobel.ActiveLevelSelect", L"LVLSEL?", L"LVLSEL %{QuobelActiveLevelSelectEnum}s",
     L"LVLSEL %{QuobelActiveLevelSelectEnum}s", false, true, false, 0, 0, 0, true},
    {L"IQuobel.Enable600WMode", L"600W?", L"600W %{VARIANT_BOOL}s", L"600W %{VARIANT_BOOL}s", false, true, false, 0, 0,
     -1, true},
    {L"IQuobel.OperatingRange", nullptr, nullptr, nullptr, true, false, false, 0, 0, 0, false},
    {L"IQuobel.LevelA", L"A?", L"A %lg", L"A %0.15lg", true, false, false, 0, 0, 0.0, false},
    {L"IQuobel.LevelB", L"B?", L"B %lg", L"B %0.15lg", true, true, false, 0, 0, 0.0, false},
};

}  // namespace

const CPropertyRow& PropertyRow(QuobelProperty property) { return kProperties[static_cast<size_t>(property)]; }

bool InRange(const CPropertyRow& row, double value) {
  return std::isfinite(value) && value >= row.minimum && value <= row.maximum;
}
