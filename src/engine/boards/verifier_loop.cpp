/*
 * Takes one run at a time through claim, check and finish. run() repeats step(), which hands the
 * claimed run to the check function and the verdict to the store, then counts and logs the
 * outcome. A failed claim or finish goes through storeFailed(), whose counter tells run() when to
 * pause.
 */
#include "engine/boards/verifier_loop.hpp"

#include <chrono>
#include <thread>

#include "engine/platform/log.hpp"

namespace engine {

VerifierLoop::VerifierLoop(LeaderboardStore& store, VerifierOptions options, Check check)
    : store_(store), options_(std::move(options)), check_(std::move(check)) {}

void VerifierLoop::storeFailed(const std::string& what) {
  ++counters_.storeFailures;
  // Logs only the first failure in a row; failing_ is cleared once a claim gets through without a
  // store error.
  if (!failing_) log::warning("verifier " + options_.name + ": " + what + ": " + store_.error());
  failing_ = true;
}

bool VerifierLoop::step() {
  if (options_.heartbeatSeconds > 0 && wallClockSeconds() >= nextHeartbeat_) {
    // nextHeartbeat_ moves only on success, so a failed beat is tried again at the next step.
    if (store_.heartbeat(options_.name, options_.heartbeatSeconds * 3))
      nextHeartbeat_ = wallClockSeconds() + options_.heartbeatSeconds;
  }
  std::optional<QueuedRun> run =
      store_.claim(options_.name, options_.claimAfterSeconds, options_.waitSeconds);
  if (!run) {
    // An empty claim means no run or a failure; only error() tells them apart.
    if (!store_.error().empty()) {
      storeFailed("cannot take a run");
      return false;
    }
    failing_ = false;
    return false;
  }
  failing_ = false;
  RunVerdict verdict;
  // With a limit of 3, a third delivery is still checked; a fourth goes to finish() with a default
  // verdict carrying only this reason.
  if (run->deliveries > options_.maxDeliveries) {
    verdict.reason = "no verdict after " + std::to_string(options_.maxDeliveries) + " attempts";
  } else {
    verdict = check_(*run);
    ++counters_.checked;
  }
  std::optional<RunOutcome> outcome = store_.finish(*run, verdict, options_.name);
  if (!outcome) {
    storeFailed("cannot record the verdict on run " + run->id);
    return false;
  }
  const std::string who = "run " + run->id + " of " + run->run.playerName +
                          (verdict.board.empty() ? "" : " on " + verdict.board);
  switch (*outcome) {
    case RunOutcome::Listed:
      ++counters_.listed;
      log::info("verifier " + options_.name + ": " + who + " reproduced; listed");
      break;
    case RunOutcome::NotBetter:
      ++counters_.notBetter;
      log::info("verifier " + options_.name + ": " + who +
                " reproduced; the player's listed run is better");
      break;
    case RunOutcome::Rejected:
      ++counters_.rejected;
      log::info("verifier " + options_.name + ": " + who + " rejected: " + verdict.reason);
      break;
    case RunOutcome::AlreadyFinished:
      ++counters_.alreadyFinished;
      log::info("verifier " + options_.name + ": " + who + " was decided by another verifier");
      break;
  }
  return true;
}

bool VerifierLoop::othersAtWork() {
  const double now = wallClockSeconds();
  if (now >= nextLookAtOthers_) {
    nextLookAtOthers_ = now + 2;
    const bool before = othersAtWork_;
    othersAtWork_ = store_.liveVerifiers().value_or(0) > 0;
    if (othersAtWork_ != before)
      log::info("verifier " + options_.name +
                (othersAtWork_ ? ": verifier processes are at work; standing by"
                               : ": no verifier process is at work; checking runs"));
  }
  return othersAtWork_;
}

void VerifierLoop::run(const std::atomic<bool>& stop) {
  while (!stop) {
    if (options_.standIn && othersAtWork()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      continue;
    }
    const std::uint64_t failures = counters_.storeFailures;
    step();
    // step() also returns false on an empty queue, so the failure counter decides. The one-second
    // pause is cut into slices to notice stop early.
    if (counters_.storeFailures != failures)
      for (int i = 0; i < 10 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace engine
