// The calling thread's COM error information as a failing COM call leaves it:
// set one with a description, or read the description ("<none>" without any).
#pragma once

#include <string>

void SetThreadErrorDescription(const wchar_t* description);
std::wstring ThreadErrorDescription();
