#include "driver/pending_texts.h"

#include "platform/hresult_error.h"

std::wstring& CPendingTexts::Push() {
  if (depth_ == slots_.size()) slots_.emplace_back();
  std::wstring& slot = slots_[depth_++];
  slot.clear();
  return slot;
}

std::wstring CPendingTexts::Pop() {
  if (depth_ == 0) throw HResultError(E_FAIL);
  return std::move(slots_[--depth_]);
}

void CPendingTexts::DropTo(size_t depth) {
  for (; depth_ > depth; --depth_) {
    std::wstring& slot = slots_[depth_ - 1];
    if (slot.capacity() > kKeptChars) std::wstring().swap(slot);
  }
}

const std::wstring& CPendingTexts::Top() const {
  static const std::wstring empty;
  return depth_ == 0 ? empty : slots_[depth_ - 1];
}
