// The exception that carries an HRESULT inside a module. It never crosses a COM
// entry, a C export or a module boundary: the entry frames turn it back into
// its HRESULT.
#pragma once

#include <exception>

#include "platform/com_types.h"

class HResultError : public std::exception {
 public:
  explicit HResultError(HRESULT hr) : hr_(hr) {}
  HRESULT Result() const { return hr_; }
  const char* what() const noexcept override { return "HRESULT failure"; }

 private:
  HRESULT hr_;
};
