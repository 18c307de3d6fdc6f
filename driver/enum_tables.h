// The driver's enumeration command tables, the mode-name converter and the
// model-family table, with the value <-> word conversions that the driver's
// IEnumFormatter performs for the format engines.
//
// Every table is a function-local static, built on its first use (safe when
// several threads make their first conversions at once) and only read
// afterwards; it lives until the module unloads.
//
// A member key is the display name of the call in progress
// ("IQuobel.ConfigureMode"), or empty when none is known. Type names and
// member keys match in any case; model names match exactly.
#pragma once

#include <string>
#include <string_view>

#include "driver/enum_command_converter.h"
#include "contracts/i_error_reporter.h"
#include "driver/model_family_map.h"
#include "platform/com_types.h"
#include "quobel_enums.h"

// The converter for the enumeration type and member, or null when the pair
// names none. The boolean table ("VARIANT_BOOL") serves every member; the
// mode, level-select and range tables serve only their own members (and an
// empty key); the mode type during "IQuobel.QueryMode" finds a table with no
// entries, since that method reads its reply itself.
const IEnumCommandConverter* GetEnumCommandConverter(std::wstring_view type_name, std::wstring_view member_key);

// QuobelModeEnum values <-> their constant names ("QuobelModeConstantPower").
const IEnumNameConverter& GetModeNameConverter();
// The constant name of a mode; empty for a value outside the list.
std::wstring ModeName(LONG mode);
// The mode of a QueryMode reply, which is exactly "MODE " and the mode's
// command word ("MODE G"); false for any other text.
bool ModeFromReply(std::wstring_view reply, QuobelModeEnum* mode);

// The model families: "QuobelP" in "DefaultFamily".
const CModelFamilyMap& GetModelFamilyMap();
bool IsKnownModel(std::wstring_view model);
// Whether the model belongs to the family; no initialisation test.
bool IsModelInFamily(std::wstring_view model, std::wstring_view family);

// The command word of `value` for the current member and model. Fails with
// message 2 (detail "Unrecognized enum name '<type>'.") when no converter
// answers the type, and with message 8 for the parameter "nVal" of the
// current method when the table lacks the value. *command is written only on
// success.
[[nodiscard]] HRESULT FormatEnumValue(IErrorReporter& reporter, std::wstring_view type_name,
                                      std::wstring_view member_key, std::wstring_view model, LONG value,
                                      std::wstring* command);

// The value of the reply word (white space at both ends ignored). Fails with
// message 2 as above, and with ReportUnexpectedEnumValue when the table lacks
// the word. *value is written only on success.
[[nodiscard]] HRESULT ParseEnumValue(IErrorReporter& reporter, std::wstring_view type_name,
                                     std::wstring_view member_key, std::wstring_view model, std::wstring_view reply,
                                     LONG* value);

// Message 23 for a reply word that names no value of the enumeration, with
// the detail "Unexpected value '<reply>' for enum '<type>'.", the reply quoted
// as ReplyInsert quotes it.
HRESULT ReportUnexpectedEnumValue(IErrorReporter& reporter, std::wstring_view reply, std::wstring_view type_name);

// The longest command word of the converter; 0 when none answers.
LONG MaxEnumLength(std::wstring_view type_name, std::wstring_view member_key);
