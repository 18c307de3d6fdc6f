/*
 * Pop throws HResultError(E_FAIL) on an empty stack, while Top returns a shared static empty text.
 */
#include "driver/pending_texts.h"

#include "platform/hresult_error.h"

std::wstring CPendingTexts::Pop() {
  if (depth_ == 0) throw HResultError(E_FAIL);
  return std::move(slots_[--depth_]);
}

const std::wstring& CPendingTexts::Top() const {
  static const std::wstring empty;
  return depth_ == 0 ? empty : slots_[depth_ - 1];
}
