// Helpers shared by the driver tests: object creation and the thread's error
// information as plain values.
#pragma once

#include <gtest/gtest.h>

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

// A new object (of the class or a test double derived from it) with one
// reference, released by the holder.
template <class Derived = Quobel>
ComPtr<Derived> NewQuobel() {
  Derived* raw = nullptr;
  EXPECT_EQ(Quobel::CreateInstanceOf(&raw), S_OK);
  ComPtr<Derived> object;
  object.Attach(raw);
  return object;
}
