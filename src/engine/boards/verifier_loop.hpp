#pragma once
// A verifier: takes runs from a leaderboard's queue, has them checked and hands in the verdicts.
// The check itself (playing the replay again) belongs to the game and is given as a function.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/boards/leaderboard_store.hpp"

namespace engine {

struct VerifierOptions {
  std::string name;               // this verifier in the records; unique among the verifiers
  double claimAfterSeconds = 60;  // a run held this long by another verifier is taken over
  double waitSeconds = 1;         // one claim waits this long for a run
  int maxDeliveries = 3;          // a run handed out this often is rejected without a check
  double heartbeatSeconds = 0;    // >0: says it is alive this often (a lease of three times it)
  // Stands in for the verifier processes: checks runs only while none of them holds a lease.
  bool standIn = false;
};

struct VerifierCounters {
  std::uint64_t checked = 0, listed = 0, notBetter = 0, rejected = 0, alreadyFinished = 0;
  std::uint64_t storeFailures = 0;
};

class VerifierLoop {
 public:
  using Check = std::function<RunVerdict(const QueuedRun&)>;

  VerifierLoop(LeaderboardStore& store, VerifierOptions options, Check check);

  // One claim and, when a run came, its check and verdict. True when a run was finished.
  bool step();
  // Steps until `stop` is set (a stand-in waits while verifier processes are alive). A failing
  // store is logged once and tried again every second.
  void run(const std::atomic<bool>& stop);
  // For a stand-in: whether verifier processes are alive (asked at most every two seconds).
  bool othersAtWork();

  const VerifierCounters& counters() const { return counters_; }

 private:
  void storeFailed(const std::string& what);

  LeaderboardStore& store_;
  VerifierOptions options_;
  Check check_;
  VerifierCounters counters_;
  double nextHeartbeat_ = 0;
  bool failing_ = false;
  double nextLookAtOthers_ = 0;
  bool othersAtWork_ = false;
};

}  // namespace engine
