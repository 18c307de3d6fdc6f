/*
 * Plays scripted steps one receive at a time, using a step cursor and an offset into the current
 * Bytes step. Every byte given out also passes through Hand, so HandedOut records it. Ready
 * reports what the current step still holds without moving either.
 */
#include "scripted_byte_channel_support.h"

#include <algorithm>
#include <cstring>

CScriptedByteChannel::CScriptedByteChannel(std::vector<Step> steps) : CByteChannel(-1), steps_(std::move(steps)) {
  // No bytes arrive in an empty piece; a receive of nothing means the peer closed.
  std::erase_if(steps_, [](const Step& step) { return step.kind == StepKind::Bytes && step.bytes.empty(); });
}

void CScriptedByteChannel::Hand(std::span<BYTE> into, size_t count, const char* from) {
  std::memcpy(into.data(), from, count);
  handed_out_.append(from, count);
}

HRESULT CScriptedByteChannel::Receive(std::span<BYTE> into, const visacom::CDeadline& /*deadline*/, size_t* got) {
  *got = 0;
  if (step_ >= steps_.size()) return VISA_E_TIMEOUT;
  const Step& step = steps_[step_];
  switch (step.kind) {
    case StepKind::Silence:
      ++step_;
      // One timeout uses up a Silence step, so the next receive goes on to the following step.
      return VISA_E_TIMEOUT;
    case StepKind::Close:
      // Close never advances, so every later receive again returns S_OK with zero bytes.
      return S_OK;
    case StepKind::Stream: {
      std::string piece(into.size(), '\0');
      // Stream bytes are numbered from the total handed out so far, so one receive continues the
      // pattern where the last one stopped; e.g. after 300 bytes the next is StreamByte(300) = 49.
      for (size_t i = 0; i < piece.size(); ++i) piece[i] = StreamByte(handed_out_.size() + i);
      Hand(into, piece.size(), piece.data());
      *got = piece.size();
      return S_OK;
    }
    case StepKind::Bytes:
      break;
  }
  *got = std::min(into.size(), step.bytes.size() - offset_);
  Hand(into, *got, step.bytes.data() + offset_);
  offset_ += *got;
  if (offset_ == step.bytes.size()) {
    ++step_;
    offset_ = 0;
  }
  return S_OK;
}

size_t CScriptedByteChannel::Ready() {
  if (step_ >= steps_.size()) return 0;
  const Step& step = steps_[step_];
  if (step.kind == StepKind::Stream) return kStreamReady;
  return step.kind == StepKind::Bytes ? step.bytes.size() - offset_ : 0;
}
