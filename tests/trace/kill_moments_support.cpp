#include "kill_moments_support.h"

#include <thread>

CKillMoments::CKillMoments(int most, std::chrono::seconds limit, std::chrono::microseconds longest)
    : most_(most),
      deadline_(std::chrono::steady_clock::now() + limit),
      seed_(std::random_device()()),
      random_(seed_),
      wait_us_(0, static_cast<long>(longest.count())) {}

bool CKillMoments::NextRound() {
  if (rounds_ >= most_ || std::chrono::steady_clock::now() >= deadline_) return false;
  ++rounds_;
  return true;
}

void CKillMoments::WaitBeforeKill() { std::this_thread::sleep_for(std::chrono::microseconds(wait_us_(random_))); }
