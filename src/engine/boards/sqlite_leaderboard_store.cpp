// The leaderboards in one SQLite file (WAL; every change one transaction, bound parameters only).
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "engine/boards/leaderboard_store.hpp"

namespace engine {

namespace {

// Runs at every open, hence IF NOT EXISTS throughout. A row in runs exists only until its run is
// decided. AUTOINCREMENT keeps a deleted run's id from being given to a new run, which matters
// because a late verdict is recognised by its id being gone. The primary key of entries allows one
// row per player and board, and the index has the order in which boards are listed.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS runs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player TEXT NOT NULL, name TEXT NOT NULL, replay BLOB NOT NULL, submitted REAL NOT NULL,
  claimed_by TEXT, claimed_at REAL, deliveries INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS entries (
  board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, rank_key REAL NOT NULL,
  time REAL NOT NULL, stars INTEGER NOT NULL, run TEXT NOT NULL, verifier TEXT NOT NULL,
  replay BLOB NOT NULL, PRIMARY KEY (board, player));
CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (board, rank_key, player);
CREATE TABLE IF NOT EXISTS finished (
  seq INTEGER PRIMARY KEY AUTOINCREMENT, run TEXT NOT NULL, name TEXT NOT NULL,
  board TEXT NOT NULL, outcome TEXT NOT NULL, reason TEXT NOT NULL, verifier TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS verifiers (name TEXT PRIMARY KEY, until REAL NOT NULL);
)sql";

// How long a statement waits for another connection's lock before it fails as busy.
constexpr int kBusyTimeoutMs = 5000;

// A prepared statement, reset after each use.
class Statement {
 public:
  // A failed prepare leaves the pointer null, so callers check ok() before they bind or step.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return st_ != nullptr; }
  // Parameters count from 1, while result columns count from 0. SQLITE_TRANSIENT makes SQLite copy
  // the bytes, so the view need not outlive the call.
  Statement& text(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& blob(int i, std::string_view v) {
    sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& real(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
  }
  Statement& integer(int i, long long v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(st_); }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  // Serves text and replay blobs alike: the length comes from SQLite, not from a terminator, so
  // zero bytes inside a replay survive. The bytes are copied because SQLite's pointer is good only
  // until the statement moves on. NULL and zero-length values both give an empty string.
  std::string columnText(int i) const {
    const void* p = sqlite3_column_blob(st_, i);
    // SQLite's byte count is never negative.
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(st_, i));
    return p ? std::string(static_cast<const char*>(p), bytes) : "";
  }
  double columnReal(int i) const { return sqlite3_column_double(st_, i); }
  long long columnInt(int i) const { return sqlite3_column_int64(st_, i); }

 private:
  sqlite3_stmt* st_ = nullptr;
};

// The reverse of outcomeName for reading the finished table; unknown text reads as Rejected.
RunOutcome outcomeFromName(const std::string& s) {
  if (s == "listed") return RunOutcome::Listed;
  if (s == "kept") return RunOutcome::NotBetter;
  if (s == "finished") return RunOutcome::AlreadyFinished;
  return RunOutcome::Rejected;
}

// Owns one connection and prepares its statements anew in each call. Claiming and finishing read
// first and then write depending on what they read, so both run inside a transaction that holds
// the write lock from its start.
class SqliteLeaderboard final : public LeaderboardStore {
 public:
  // Takes over the handle, which the destructor closes.
  explicit SqliteLeaderboard(sqlite3* db) : db_(db) {}
  ~SqliteLeaderboard() override { sqlite3_close(db_); }

  std::optional<std::string> enqueue(const RunSubmission& run) override {
    // claimed_by stays NULL and deliveries starts at 0, which marks the run as free to claim.
    Statement st(db_, "INSERT INTO runs (player, name, replay, submitted) VALUES (?, ?, ?, ?)");
    if (!st.ok()) return failed("enqueue");
    st.text(1, run.playerKey)
        .text(2, run.playerName)
        .blob(3, run.replay)
        .real(4, wallClockSeconds());
    if (st.step() != SQLITE_DONE) return failed("enqueue");
    error_.clear();
    // The row id is kept per connection, so inserts by other processes cannot get in between.
    return std::to_string(sqlite3_last_insert_rowid(db_));
  }

  // Polls the queue through claimOnce, at least once even when `waitSeconds` is 0. With 0.05 it
  // looks at about 0, 20, 40 and 60 ms and then gives up. A store failure ends the wait at once.
  std::optional<QueuedRun> claim(const std::string& verifier, double claimAfterSeconds,
                                 double waitSeconds) override {
    // A steady clock, so setting the system time does not stretch or cut the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    for (;;) {
      bool failure = false;
      std::optional<QueuedRun> run = claimOnce(verifier, claimAfterSeconds, failure);
      if (run || failure) return run;
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::optional<RunOutcome> finish(const QueuedRun& run, const RunVerdict& verdict,
                                   const std::string& verifier) override {
    // IMMEDIATE takes the write lock now, so no other verifier can decide the same run or change
    // the player's entry between the checks and the writes.
    if (!exec("BEGIN IMMEDIATE")) return failed<RunOutcome>("finish");
    std::optional<RunOutcome> outcome = finishInTransaction(run, verdict, verifier);
    // Rolling back also restores the deleted queue row, so the run can be claimed again later.
    if (!outcome || !exec("COMMIT")) {
      exec("ROLLBACK");
      return failed<RunOutcome>("finish");
    }
    error_.clear();
    return outcome;
  }

  std::optional<BoardView> view(const std::string& board, const std::string& playerKey,
                                int top) override {
    BoardView v;
    v.board = board;
    Statement count(db_, "SELECT COUNT(*) FROM entries WHERE board = ?");
    Statement best(db_,
                   "SELECT name, time, stars, rank_key FROM entries WHERE board = ? "
                   "ORDER BY rank_key, player LIMIT ?");
    Statement own(db_,
                  "SELECT name, time, stars, rank_key FROM entries WHERE board = ? AND player = ?");
    // Counts the entries ahead of the player by the same order as the list, key first and then
    // player. With keys A 10, B 12 and C 12, two entries are ahead of C, so C has rank 3. ?2 and
    // ?3 are numbered because the key is used twice.
    Statement above(db_,
                    "SELECT COUNT(*) FROM entries WHERE board = ? AND "
                    "(rank_key < ?2 OR (rank_key = ?2 AND player < ?3))");
    if (!count.ok() || !best.ok() || !own.ok() || !above.ok()) return failed<BoardView>("view");
    count.text(1, board);
    if (count.step() != SQLITE_ROW) return failed<BoardView>("view");
    v.entries = static_cast<int>(count.columnInt(0));
    best.text(1, board).integer(2, top);
    int rc;
    while ((rc = best.step()) == SQLITE_ROW)
      v.top.push_back({static_cast<int>(v.top.size()) + 1, best.columnText(0),
                       static_cast<float>(best.columnReal(1)), static_cast<int>(best.columnInt(2)),
                       best.columnReal(3)});
    // The loop ends on errors too; only SQLITE_DONE means the list was read to its end.
    if (rc != SQLITE_DONE) return failed<BoardView>("view");
    own.text(1, board).text(2, playerKey);
    // Having no row is normal and leaves `own` unset.
    if ((rc = own.step()) == SQLITE_ROW) {
      // The rank is a placeholder until the count below is known.
      BoardEntry e{0, own.columnText(0), static_cast<float>(own.columnReal(1)),
                   static_cast<int>(own.columnInt(2)), own.columnReal(3)};
      above.text(1, board).real(2, e.rankKey).text(3, playerKey);
      if (above.step() != SQLITE_ROW) return failed<BoardView>("view");
      e.rank = static_cast<int>(above.columnInt(0)) + 1;
      v.own = e;
    } else if (rc != SQLITE_DONE) {
      return failed<BoardView>("view");
    }
    error_.clear();
    return v;
  }

  std::optional<std::string> replay(const std::string& board, int rank) override {
    // Cleared first, so a rank without an entry gives nothing and no error.
    error_.clear();
    if (rank < 1) return std::nullopt;
    Statement st(db_,
                 "SELECT replay FROM entries WHERE board = ? ORDER BY rank_key, player "
                 "LIMIT 1 OFFSET ?");
    if (!st.ok()) return failed("replay");
    // Ranks start at 1 and offsets at 0: rank 3 skips two rows. The order must match that of view,
    // or a listed rank would fetch another player's replay.
    st.text(1, board).integer(2, rank - 1);
    const int rc = st.step();
    if (rc == SQLITE_ROW) return st.columnText(0);
    if (rc != SQLITE_DONE) return failed("replay");
    return std::nullopt;
  }

  // Finishing a run deletes its row, so counting the rows covers both waiting and claimed runs.
  std::optional<long long> pending() override {
    Statement st(db_, "SELECT COUNT(*) FROM runs");
    if (!st.ok() || st.step() != SQLITE_ROW) return failed<long long>("pending");
    error_.clear();
    return st.columnInt(0);
  }

  std::vector<FinishedRun> finished(int newest) override {
    std::vector<FinishedRun> out;
    // seq grows with every finished run, so descending order puts the newest first.
    Statement st(db_,
                 "SELECT run, name, board, outcome, reason, verifier FROM finished "
                 "ORDER BY seq DESC LIMIT ?");
    if (!st.ok()) return out;
    st.integer(1, newest);
    while (st.step() == SQLITE_ROW)
      out.push_back({st.columnText(0), st.columnText(1), st.columnText(2),
                     outcomeFromName(st.columnText(3)), st.columnText(4), st.columnText(5)});
    return out;
  }

  bool heartbeat(const std::string& verifier, double leaseSeconds) override {
    // The name is the primary key, so a repeated heartbeat replaces the verifier's row and moves
    // its lease forward.
    Statement st(db_, "INSERT OR REPLACE INTO verifiers (name, until) VALUES (?, ?)");
    // failed() gives an empty optional, so this records the error and returns false.
    if (!st.ok()) return failed("heartbeat").has_value();
    st.text(1, verifier).real(2, wallClockSeconds() + leaseSeconds);
    if (st.step() != SQLITE_DONE) return failed("heartbeat").has_value();
    return true;
  }

  std::optional<int> liveVerifiers() override {
    // Lapsed leases are filtered out by time, so a verifier that stops reporting drops out without
    // any clean-up.
    Statement st(db_, "SELECT COUNT(*) FROM verifiers WHERE until > ?");
    if (!st.ok()) return failed<int>("verifiers");
    st.real(1, wallClockSeconds());
    if (st.step() != SQLITE_ROW) return failed<int>("verifiers");
    return static_cast<int>(st.columnInt(0));
  }

 private:
  // Always returns nothing, so a method can record the error and return in one statement; T
  // matches the caller's result type.
  template <class T = std::string>
  std::optional<T> failed(const char* what) {
    error_ = std::string("leaderboard ") + what + ": " + sqlite3_errmsg(db_);
    return std::nullopt;
  }

  bool exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // Makes one attempt to take a run. `failure` is true from the start, so every error path reports
  // it, and it is cleared on just two exits: no run to take, and a claim that was committed.
  std::optional<QueuedRun> claimOnce(const std::string& verifier, double claimAfter,
                                     bool& failure) {
    failure = true;
    // With the write lock held before the SELECT, two verifiers cannot pick the same row.
    if (!exec("BEGIN IMMEDIATE")) return failed<QueuedRun>("claim");
    const double now = wallClockSeconds();
    Statement pick(db_,
                   "SELECT id, player, name, replay, deliveries FROM runs "
                   "WHERE claimed_by IS NULL OR claimed_at <= ? ORDER BY id LIMIT 1");
    Statement take(db_,
                   "UPDATE runs SET claimed_by = ?, claimed_at = ?, deliveries = deliveries + 1 "
                   "WHERE id = ?");
    if (!pick.ok() || !take.ok()) {
      exec("ROLLBACK");
      return failed<QueuedRun>("claim");
    }
    // At time 1000 with a limit of 30 seconds the bound is 970: a run claimed at 965 is handed out
    // again, one claimed at 980 is not. The lowest id wins, so an expired claim goes ahead of
    // newer runs.
    pick.real(1, now - claimAfter);
    const int rc = pick.step();
    if (rc == SQLITE_DONE) {
      // Nothing was changed; this just ends the transaction and releases the lock.
      exec("ROLLBACK");
      failure = false;
      error_.clear();
      return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
      exec("ROLLBACK");
      return failed<QueuedRun>("claim");
    }
    QueuedRun run;
    const long long id = pick.columnInt(0);
    run.id = std::to_string(id);
    run.run = {pick.columnText(1), pick.columnText(2), pick.columnText(3)};
    // The row was read before the UPDATE raises its count, so this delivery is added here: a
    // stored 0 becomes 1.
    run.deliveries = static_cast<int>(pick.columnInt(4)) + 1;
    // Overwriting the claim time gives the new verifier the full period.
    take.text(1, verifier).real(2, now).integer(3, id);
    if (take.step() != SQLITE_DONE || !exec("COMMIT")) {
      exec("ROLLBACK");
      return failed<QueuedRun>("claim");
    }
    failure = false;
    error_.clear();
    return run;
  }

  // Does the work of finish and leaves commit or rollback to it; an empty result means a statement
  // failed and everything must be undone.
  std::optional<RunOutcome> finishInTransaction(const QueuedRun& run, const RunVerdict& verdict,
                                                const std::string& verifier) {
    Statement gone(db_, "DELETE FROM runs WHERE id = ?");
    if (!gone.ok()) return std::nullopt;
    // The id is bound as text; SQLite converts it for the comparison with the integer column.
    gone.text(1, run.id);
    if (gone.step() != SQLITE_DONE) return std::nullopt;
    // No row deleted means another verdict came first, so neither the board nor the finished list
    // is touched.
    if (sqlite3_changes(db_) == 0) return RunOutcome::AlreadyFinished;

    RunOutcome outcome = RunOutcome::Rejected;
    if (verdict.reproduced) {
      Statement old(db_, "SELECT rank_key FROM entries WHERE board = ? AND player = ?");
      if (!old.ok()) return std::nullopt;
      old.text(1, verdict.board).text(2, run.run.playerKey);
      const int rc = old.step();
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return std::nullopt;
      // SQLITE_DONE means the player has no entry on this board yet. The comparison is strict, so
      // an equal key keeps the earlier run.
      if (rc == SQLITE_DONE || verdict.rankKey < old.columnReal(0)) {
        // Replaces the whole row of this board and player, so name, time and replay always belong
        // to the same run.
        Statement put(db_,
                      "INSERT OR REPLACE INTO entries (board, player, name, rank_key, time, stars, "
                      "run, verifier, replay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!put.ok()) return std::nullopt;
        put.text(1, verdict.board)
            .text(2, run.run.playerKey)
            .text(3, run.run.playerName)
            .real(4, verdict.rankKey)
            .real(5, verdict.time)
            .integer(6, verdict.stars)
            .text(7, run.id)
            .text(8, verifier)
            .blob(9, run.run.replay);
        if (put.step() != SQLITE_DONE) return std::nullopt;
        outcome = RunOutcome::Listed;
      } else {
        outcome = RunOutcome::NotBetter;
      }
    }
    // Listed, kept and rejected runs are all noted, in the same transaction as the board change.
    Statement note(db_,
                   "INSERT INTO finished (run, name, board, outcome, reason, verifier) "
                   "VALUES (?, ?, ?, ?, ?, ?)");
    if (!note.ok()) return std::nullopt;
    note.text(1, run.id)
        .text(2, run.run.playerName)
        .text(3, verdict.board)
        .text(4, outcomeName(outcome))
        .text(5, verdict.reproduced ? "" : verdict.reason)
        .text(6, verifier);
    if (note.step() != SQLITE_DONE) return std::nullopt;
    Statement trim(db_, "DELETE FROM finished WHERE seq <= ?");
    if (!trim.ok()) return std::nullopt;
    // The last inserted row is the note just written. If its seq is 10005, rows up to 5 go and
    // 10,000 remain; up to 10000 the bound is at most 0 and nothing is deleted.
    trim.integer(1, sqlite3_last_insert_rowid(db_) - kFinishedKept);
    if (trim.step() != SQLITE_DONE) return std::nullopt;
    return outcome;
  }

  sqlite3* db_;
};

}  // namespace

// These words are stored in the finished table and read back by outcomeFromName, so changing one
// means changing both and leaves existing files with the old word.
const char* outcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Listed: return "listed";
    case RunOutcome::NotBetter: return "kept";
    case RunOutcome::Rejected: return "rejected";
    case RunOutcome::AlreadyFinished: return "finished";
  }
  return "rejected";
}

double wallClockSeconds() {
  using namespace std::chrono;
  // Claim times and leases are stored in the file and compared by other processes, so a steady
  // clock, whose start is arbitrary, would not do.
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::unique_ptr<LeaderboardStore> openSqliteLeaderboard(const std::string& file,
                                                        std::string& error) {
  sqlite3* db = nullptr;
  // NOMUTEX drops SQLite's own locking of the connection, which relies on one thread using the
  // store at a time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed;
    // the message is read before that.
    error = "leaderboard " + file + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    return nullptr;
  }
  // Set before the setup below, which may already meet another process's lock.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  char* message = nullptr;
  const std::string setup =
      std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; ") + kSchema;
  // Opening alone does not read the file, so one that is not a database shows up here.
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error = "leaderboard " + file + ": " + (message ? message : sqlite3_errmsg(db));
    // SQLite allocated the message, so it must be freed with its own function; null is allowed.
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::make_unique<SqliteLeaderboard>(db);
}

}  // namespace engine
