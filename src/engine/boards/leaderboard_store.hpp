#pragma once
// Verified leaderboards: a queue of submitted runs and one board per mission.
//
// A room server files each run a player submits (enqueue). Verifiers take runs from the queue
// (claim), play them again and hand in a verdict (finish): a run that reproduces its claimed
// result goes on its board, a rejected one is recorded with its reason and never listed. A run a
// verifier took but did not finish within `claimAfterSeconds` (the verifier died, or hangs) is
// handed to the next verifier that asks; whichever finishes it first decides it, once.
//
// A board lists each player once, with the player's best run; lower rank keys are better, and
// runs with the same key are ordered by player key. Each listed run's replay is kept for
// download.
//
// Two stores keep the same behaviour: one SQLite file for a single server process, and Redis for
// several servers and verifiers on any number of machines. Every operation reports a store
// failure through its result and error(), never by throwing; a store that failed keeps trying
// to reconnect on the next call. One store object is used by one thread at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/redis/redis_client.hpp"

namespace engine {

struct RunSubmission {
  std::string playerKey;   // validPlayerKey
  std::string playerName;  // validPlayerName
  std::string replay;      // the replay file, at most kMaxRunBytes
};

struct QueuedRun {
  std::string id;
  RunSubmission run;
  int deliveries = 1;  // how often it has been handed to a verifier, this time included
};

struct RunVerdict {
  bool reproduced = false;
  std::string reason;  // why the run is rejected (when not reproduced)
  std::string board;   // validBoardName; set whenever the replay named one
  double rankKey = 0;  // lower is better
  float time = 0;      // the time the board shows
  int stars = 0;
};

enum class RunOutcome { Listed, NotBetter, Rejected, AlreadyFinished };
const char* outcomeName(RunOutcome outcome);

struct BoardEntry {
  int rank = 0;  // from 1
  std::string playerName;
  float time = 0;
  int stars = 0;
  double rankKey = 0;
};

struct BoardView {
  std::string board;
  int entries = 0;                // players on the board
  std::vector<BoardEntry> top;    // the best, in rank order
  std::optional<BoardEntry> own;  // the asking player's entry, if any
};

// A finished run as the store recorded it.
struct FinishedRun {
  std::string runId;
  std::string playerName;
  std::string board;
  RunOutcome outcome = RunOutcome::Rejected;
  std::string reason;
  std::string verifier;
};

class LeaderboardStore {
 public:
  virtual ~LeaderboardStore() = default;

  // Files a run; its id, or nothing (error()).
  virtual std::optional<std::string> enqueue(const RunSubmission& run) = 0;
  // The oldest run nobody is verifying, or one whose verifier has held it for
  // `claimAfterSeconds`; waits up to `waitSeconds` for one. Nothing with error() empty when
  // there is none.
  virtual std::optional<QueuedRun> claim(const std::string& verifier, double claimAfterSeconds,
                                         double waitSeconds) = 0;
  // Decides a claimed run (see above). Nothing on a store failure (the run stays claimed and is
  // handed out again later).
  virtual std::optional<RunOutcome> finish(const QueuedRun& run, const RunVerdict& verdict,
                                           const std::string& verifier) = 0;
  // The board's best `top` entries and the entry of `playerKey` (may be empty).
  virtual std::optional<BoardView> view(const std::string& board, const std::string& playerKey,
                                        int top) = 0;
  // The replay of the entry at `rank`: nothing with error() empty when there is no such entry.
  virtual std::optional<std::string> replay(const std::string& board, int rank) = 0;
  // Runs queued or being verified.
  virtual std::optional<long long> pending() = 0;
  // The newest finished runs, newest first (the store keeps the last 10,000).
  virtual std::vector<FinishedRun> finished(int newest) = 0;

  // A verifier outside the server says it is alive for `leaseSeconds`; liveVerifiers() counts
  // those whose lease runs.
  virtual bool heartbeat(const std::string& verifier, double leaseSeconds) = 0;
  virtual std::optional<int> liveVerifiers() = 0;

  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

constexpr int kFinishedKept = 10000;

// The SQLite store in `file` (created with its tables when missing). Nothing, with `error`, when
// the file cannot be opened or is not a leaderboard file.
std::unique_ptr<LeaderboardStore> openSqliteLeaderboard(const std::string& file,
                                                        std::string& error);
// The Redis store; connects lazily, so it opens even while Redis is down.
std::unique_ptr<LeaderboardStore> openRedisLeaderboard(const RedisEndpoint& endpoint);

// Seconds since the epoch, the clock both stores share with other processes.
double wallClockSeconds();

}  // namespace engine
