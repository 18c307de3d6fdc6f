// CKillMoments: the rounds of a test that kills a process at random moments:
// at most `most` rounds within `limit`, each kill after a random wait of up to
// `longest`. The seed is new each run; the test shows it (Seed) with a failure.
#pragma once

#include <chrono>
#include <random>

class CKillMoments {
 public:
  CKillMoments(int most, std::chrono::seconds limit, std::chrono::microseconds longest);

  // Whether another round may start; counts it when it may.
  bool NextRound();
  // Waits the random time before a kill.
  void WaitBeforeKill();
  // The rounds started so far.
  int Rounds() const { return rounds_; }
  unsigned Seed() const { return seed_; }

 private:
  int most_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned seed_;
  std::mt19937 random_;
  std::uniform_int_distribution<long> wait_us_;
  int rounds_ = 0;
};
