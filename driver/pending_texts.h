// A stack of the texts that COM entries hand to the model code (the pending
// commands, the reply formats). A popped slot keeps its storage for the next
// push, so an entry's texts cost no allocation once the stack has held texts
// as long; storage past kKeptChars is given back when its text is dropped.
// Every COM entry pushes and drops, so those two are inline.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CPendingTexts {
 public:
  // The emptied slot on top, for the caller to fill.
  std::wstring& Push() {
    if (depth_ == slots_.size()) slots_.emplace_back();
    std::wstring& slot = slots_[depth_++];
    slot.clear();
    return slot;
  }
  void Push(std::wstring_view text) { Push().assign(text); }
  // The top text moved out; HResultError(E_FAIL) when the stack is empty.
  std::wstring Pop();
  // Forgets the texts above `depth`.
  void DropTo(size_t depth) {
    for (; depth_ > depth; --depth_) {
      std::wstring& slot = slots_[depth_ - 1];
      if (slot.capacity() > kKeptChars) std::wstring().swap(slot);
    }
  }
  size_t Depth() const { return depth_; }
  // The top text, or the empty text when the stack is empty.
  const std::wstring& Top() const;

 private:
  static constexpr size_t kKeptChars = 1024;
  std::vector<std::wstring> slots_;  // [0, depth_) hold texts; the rest are spare
  size_t depth_ = 0;
};
