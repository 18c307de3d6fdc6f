// A small enumeration formatter for the formatted I/O tests and fuzz targets.
#pragma once

#include <string>
#include <string_view>

#include "contracts/i_enum_formatter.h"

namespace formattedio_test {

inline constexpr HRESULT kEnumRefused = MakeHResult(0x80047011u);

// Words of three enumerations: "QuobelRangeEnum" ("0" High, "1" Low),
// "QuobelModeEnum" ("C" 0, "P" 1, "R" 2, "G" 3, "V" 4, "CURR" 5) and
// "VARIANT_BOOL" ("0" false, "1" true). Unknown words: kEnumRefused.
class CFakeEnumFormatter final : public IEnumFormatter {
 public:
  HRESULT FormatEnum(std::wstring_view type_name, LONG value, std::wstring* command) override;
  HRESULT ParseEnum(std::wstring_view type_name, std::wstring_view reply, LONG* value) override;
  LONG GetMaxEnumLength(std::wstring_view type_name) override;
  std::wstring last_parsed;
};

}  // namespace formattedio_test
