// A call made in a forked child process, so that a call that blocks fails its
// test instead of holding it, and one that ends the process shows.
#pragma once

#include <functional>
#include <string>

#include "platform/com_types.h"

// The description of the thread's error information, which it takes; empty
// when there is none.
std::wstring TakeErrorDescription();

// What the call answered: its result and the description of the error
// information it left. A call that blocks gives no answer within the bound and
// its child is killed; so does one that ends its process.
struct ChildAnswer {
  bool answered = false;
  HRESULT hr = S_OK;
  std::wstring description;
};

ChildAnswer CallInChild(const std::function<HRESULT()>& call);
