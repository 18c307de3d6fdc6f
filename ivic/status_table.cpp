/*
 * Holds the five statuses that the C interface raises itself, each with its fixed text, in a
 * constant array whose static storage keeps the returned span and its views valid.
 */
#include "ivic/status_table.h"

#include <array>

namespace {

constexpr std::array kRows = std::to_array<StatusRow>({
    {VQQUOBEL_ERROR_INVALID_ATTRIBUTE, L"Attribute ID not recognized."},
    {VQQUOBEL_ERROR_ATTR_NOT_WRITABLE, L"Attribute is read-only."},
    {VQQUOBEL_ERROR_ATTR_NOT_READABLE, L"Attribute is write-only."},
    {VQQUOBEL_ERROR_INVALID_TYPE, L"Wrong attribute accessor invoked for attribute type."},
    {VQQUOBEL_ERROR_INVALID_SESSION_HANDLE, L"Invalid session handle."},
});

}  // namespace

std::span<const StatusRow> OwnStatusRows() { return kRows; }
