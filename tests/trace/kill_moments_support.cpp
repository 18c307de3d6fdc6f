/*
 * Counts rounds up to a fixed number and draws each wait before a kill uniformly from zero to
 * `longest` microseconds, with a generator seeded anew each run.
 */
#include "kill_moments_support.h"

#include <thread>

CKillMoments::CKillMoments(int rounds, std::chrono::microseconds longest)
    : most_(rounds), seed_(std::random_device()()), random_(seed_), wait_us_(0, static_cast<long>(longest.count())) {}

bool CKillMoments::NextRound() {
  if (rounds_ >= most_) return false;
  ++rounds_;
  return true;
}

void CKillMoments::WaitBeforeKill() { std::this_thread::sleep_for(std::chrono::microseconds(wait_us_(random_))); }
