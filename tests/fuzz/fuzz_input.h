// Turns fuzz input into the wide text the driver's entry points take: each
// byte becomes one character of the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::wstring WideText(const uint8_t* data, size_t size) { return std::wstring(data, data + size); }
