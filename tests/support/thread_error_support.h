// Leaves COM error information with a description on the calling thread, as a
// failing COM call does.
#pragma once

void SetThreadErrorDescription(const wchar_t* description);
