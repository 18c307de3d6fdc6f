// CKillMoments: the rounds of a test that kills a process at random moments:
// a fixed count of rounds, each kill after a random wait of up to `longest`.
// The count, not a time, ends the test, so a slow machine takes longer but
// runs the same rounds. The seed is new each run; the test shows it (Seed)
// with a failure.
#pragma once

#include <chrono>
#include <random>

// The rounds a test runs: enough to meet many moments in each run (the seed
// changes from run to run), and few enough that a machine loaded far past its
// processors, where a round takes seconds, ends them well inside a test's
// time limit.
inline constexpr int kKillRounds = 40;

class CKillMoments {
 public:
  CKillMoments(int rounds, std::chrono::microseconds longest);

  // Whether another round is due; counts it when it is.
  bool NextRound();
  // Waits the random time before a kill.
  void WaitBeforeKill();
  // The rounds started so far.
  int Rounds() const { return rounds_; }
  unsigned Seed() const { return seed_; }

 private:
  int most_;
  unsigned seed_;
  std::mt19937 random_;
  std::uniform_int_distribution<long> wait_us_;
  int rounds_ = 0;
};
