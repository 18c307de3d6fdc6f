// Helpers shared by the driver tests: object creation and the thread's error
// information as plain values.
#pragma once

#include <string>

#include "driver/quobel.h"

struct ThreadError {
  bool present = false;
  GUID iid = GUID_NULL;
  std::wstring source;
  std::wstring description;
  std::wstring help_file;
  DWORD help_context = 0;
};

// Takes (and so clears) the thread's error information.
ThreadError TakeThreadError();

// A new object with one reference, released by the holder.
ComPtr<Quobel> NewQuobel();
