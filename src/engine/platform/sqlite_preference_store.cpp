#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <utility>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

namespace engine {

// Table layout: one row per key, the value in the column of its kind (the others NULL).
// kind: 0 int, 1 float, 2 text.
struct SqlitePreferenceStore::Impl {
  std::filesystem::path file;

  // The connection; only the thread holding dbMutex touches it.
  std::mutex dbMutex;
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* deleteOne = nullptr;
  sqlite3_stmt* deleteAll = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;

  // What readers see, the queue of submissions not yet committed, and the counters.
  struct Queued {
    std::vector<PreferenceChange> changes;
    PendingWrite result;
  };
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::map<std::string, PreferenceValue, std::less<>> cache;
  std::deque<Queued> queue;
  bool stopping = false;
  bool checkpointDue = false;  // the log has grown past kCheckpointPages
  PreferenceStats stats;
  std::uint64_t failedSinceFlush = 0;
  std::string lastError;

  std::thread writer;

  ~Impl() {
    for (sqlite3_stmt* st : {upsert, deleteOne, deleteAll, begin, commit, rollback})
      sqlite3_finalize(st);
    if (db) sqlite3_close(db);
  }

  std::string message() const { return db ? sqlite3_errmsg(db) : "cannot open"; }

  // True when the statement ran to completion; leaves it reset either way.
  bool run(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }

  bool apply(const PreferenceChange& c) {
    switch (c.kind) {
      case PreferenceChange::Kind::Set: {
        sqlite3_stmt* st = upsert;
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
        sqlite3_bind_int(st, 2, static_cast<int>(c.value.index()));
        if (auto* i = std::get_if<int>(&c.value)) sqlite3_bind_int(st, 3, *i);
        if (auto* f = std::get_if<float>(&c.value)) sqlite3_bind_double(st, 4, *f);
        if (auto* s = std::get_if<std::string>(&c.value))
          sqlite3_bind_text(st, 5, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
        return run(st);
      }
      case PreferenceChange::Kind::Remove:
        sqlite3_bind_text(deleteOne, 1, c.key.data(), static_cast<int>(c.key.size()),
                          SQLITE_STATIC);
        return run(deleteOne);
      case PreferenceChange::Kind::Clear: return run(deleteAll);
    }
    return false;
  }

  // One submission as one transaction (dbMutex held). Fills `error` on failure.
  bool commitChanges(const std::vector<PreferenceChange>& changes, std::string& error) {
    if (!run(begin)) {
      error = message();
      return false;
    }
    for (const PreferenceChange& c : changes)
      if (!apply(c)) {
        error = message();
        run(rollback);
        return false;
      }
    if (!run(commit)) {
      error = message();
      run(rollback);
      return false;
    }
    return true;
  }

  // Commits the queue in order; `onCaller` says whether a caller's thread does the work.
  void drain(bool onCaller) {
    std::lock_guard dbLock(dbMutex);
    drainLocked(onCaller);
  }

  // Takes the changes into the cache and queues them (mutex not held).
  PendingWrite enqueue(std::vector<PreferenceChange> changes) {
    PendingWrite result = PendingWrite::started();
    std::lock_guard lock(mutex);
    for (const PreferenceChange& c : changes) {
      switch (c.kind) {
        case PreferenceChange::Kind::Set: cache.insert_or_assign(c.key, c.value); break;
        case PreferenceChange::Kind::Remove: cache.erase(c.key); break;
        case PreferenceChange::Kind::Clear: cache.clear(); break;
      }
    }
    queue.push_back({std::move(changes), result});
    return result;
  }

  void drainLocked(bool onCaller) {
    while (true) {
      Queued next;
      {
        std::lock_guard lock(mutex);
        if (queue.empty()) return;
        next = std::move(queue.front());
        queue.pop_front();
      }
      std::string error;
      const bool ok = commitChanges(next.changes, error);
      if (!ok) log::error("preferences " + file.string() + ": write failed: " + error);
      {
        std::lock_guard lock(mutex);
        if (ok) {
          ++stats.commits;
          if (onCaller) ++stats.callerCommits;
        } else {
          ++stats.failedWrites;
          ++failedSinceFlush;
          lastError = error;
        }
      }
      next.result.complete(ok, error);
    }
  }

  // Copying the log back into the database file is the one step that waits for the disk. The
  // writer thread does it on a connection of its own, which never holds up a commit.
  static constexpr int kCheckpointPages = 1000;
  int busyTimeoutMs = 0;
  sqlite3* checkpointer = nullptr;  // the writer thread's

  static int onCommit(void* self, sqlite3* db, const char*, int pages) {
    if (pages < kCheckpointPages) return SQLITE_OK;
    // Writes that never pause keep the writer's copy from ever catching up: past four times the
    // mark, the committing thread copies the log itself (only a long burst of writes gets here).
    if (pages >= 4 * kCheckpointPages) {
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      return SQLITE_OK;
    }
    auto* impl = static_cast<Impl*>(self);
    {
      std::lock_guard lock(impl->mutex);
      impl->checkpointDue = true;
    }
    impl->wake.notify_one();
    return SQLITE_OK;
  }

  void checkpoint() {
    if (!checkpointer) {
      if (sqlite3_open_v2(file.c_str(), &checkpointer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        log::warning("preferences " + file.string() + ": " + sqlite3_errmsg(checkpointer));
        sqlite3_close(checkpointer);
        checkpointer = nullptr;
        return;
      }
      sqlite3_busy_timeout(checkpointer, busyTimeoutMs);
      // A connection learns that the file is in WAL mode when it first reads it.
      sqlite3_exec(checkpointer, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // Passive: copies what no reader still needs, without waiting for anyone.
    sqlite3_wal_checkpoint_v2(checkpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  void runWriter() {
    std::unique_lock lock(mutex);
    while (true) {
      wake.wait(lock, [&] { return stopping || checkpointDue || !queue.empty(); });
      if (queue.empty() && stopping) break;  // everything is committed
      const bool doCheckpoint = std::exchange(checkpointDue, false);
      lock.unlock();
      drain(false);
      if (doCheckpoint) checkpoint();
      lock.lock();
    }
    lock.unlock();
    sqlite3_close(checkpointer);
    checkpointer = nullptr;
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->writer = std::thread([impl = impl_.get()] { impl->runWriter(); });
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  if (impl_->writer.joinable()) impl_->writer.join();
}

namespace {

PreferenceValue readRow(sqlite3_stmt* st, int firstColumn) {
  int kind = sqlite3_column_int(st, firstColumn);
  if (kind == 0) return sqlite3_column_int(st, firstColumn + 1);
  if (kind == 1) return static_cast<float>(sqlite3_column_double(st, firstColumn + 2));
  const unsigned char* text = sqlite3_column_text(st, firstColumn + 3);
  return std::string(text ? reinterpret_cast<const char*>(text) : "");
}

// Why a store could not be opened. Only `damaged` files are ever moved aside.
struct OpenProblem {
  std::string message;
  bool damaged = false;
};

// SQLite's verdict on the last failed call: corrupt or not a database means damaged; busy,
// read-only, full, I/O and permission errors do not.
void failed(sqlite3* db, OpenProblem& problem, int rc) {
  problem.message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = (db ? sqlite3_extended_errcode(db) : rc) & 0xff;
  problem.damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  if (primary == SQLITE_BUSY)
    problem.message = "in use by another program (" + problem.message + ")";
}

// Opens the database, checks that it is a sound, writable store with our table, and reads it.
std::unique_ptr<SqlitePreferenceStore::Impl> tryOpen(const std::filesystem::path& file,
                                                     int busyTimeoutMs, OpenProblem& problem) {
  auto impl = std::make_unique<SqlitePreferenceStore::Impl>();
  impl->file = file;
  int rc =
      sqlite3_open_v2(file.c_str(), &impl->db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    failed(impl->db, problem, rc);
    return nullptr;
  }
  sqlite3_busy_timeout(impl->db, busyTimeoutMs);
  impl->busyTimeoutMs = busyTimeoutMs;
  sqlite3* db = impl->db;

  // A quick integrity check reads every page: garbage and damaged files fail here.
  sqlite3_stmt* check = nullptr;
  if ((rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr)) != SQLITE_OK) {
    failed(db, problem, rc);
    return nullptr;
  }
  rc = sqlite3_step(check);
  if (rc == SQLITE_ROW) {
    const unsigned char* verdict = sqlite3_column_text(check, 0);
    std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
    if (text != "ok") {
      problem.message = text.empty() ? "integrity check failed" : text;
      problem.damaged = true;
    }
  } else {
    failed(db, problem, rc);
  }
  sqlite3_finalize(check);
  if (!problem.message.empty()) return nullptr;

  // A commit must be in the file when it returns (a killed process loses nothing), but need not
  // wait for the disk: only a power cut can lose the last commits.
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=NORMAL;"
      "CREATE TABLE IF NOT EXISTS preferences ("
      " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
      " int_value INTEGER, float_value REAL, text_value TEXT);"
      // Proves the store can be written (a read-only file or directory fails here).
      "BEGIN IMMEDIATE; COMMIT;";
  char* err = nullptr;
  if ((rc = sqlite3_exec(db, setup, nullptr, nullptr, &err)) != SQLITE_OK) {
    failed(db, problem, rc);
    sqlite3_free(err);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return nullptr;
  }
  auto prepare = [&](const char* sql, sqlite3_stmt** out) {
    rc = sqlite3_prepare_v2(db, sql, -1, out, nullptr);
    return rc == SQLITE_OK;
  };
  if (!prepare("INSERT INTO preferences (key, kind, int_value, float_value, text_value)"
               " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(key) DO UPDATE SET kind = excluded.kind,"
               " int_value = excluded.int_value, float_value = excluded.float_value,"
               " text_value = excluded.text_value",
               &impl->upsert) ||
      !prepare("DELETE FROM preferences WHERE key = ?1", &impl->deleteOne) ||
      !prepare("DELETE FROM preferences", &impl->deleteAll) ||
      !prepare("BEGIN IMMEDIATE", &impl->begin) || !prepare("COMMIT", &impl->commit) ||
      !prepare("ROLLBACK", &impl->rollback)) {
    failed(db, problem, rc);
    return nullptr;
  }

  sqlite3_stmt* st = nullptr;
  if (!prepare("SELECT key, kind, int_value, float_value, text_value FROM preferences", &st)) {
    failed(db, problem, rc);
    return nullptr;
  }
  int keyless = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* key = sqlite3_column_text(st, 0);
    if (!key) {
      ++keyless;  // only a store written by something else can hold one
      continue;
    }
    impl->cache.insert_or_assign(reinterpret_cast<const char*>(key), readRow(st, 1));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    failed(db, problem, rc);
    return nullptr;
  }
  if (keyless > 0)
    log::warning("preferences " + file.string() + ": " + std::to_string(keyless) +
                 " row(s) without a key are ignored");
  // Commits never checkpoint on the committing thread; the writer does (see Impl::checkpoint).
  sqlite3_wal_autocheckpoint(db, 0);
  sqlite3_wal_hook(db, &SqlitePreferenceStore::Impl::onCommit, impl.get());
  return impl;
}

// Renames `from` to `to` unless `to` exists. False (errno EEXIST) when it does.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without no-replace renames: a hard link fails if the name exists.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Moves a damaged store (and its WAL and shared-memory files) to the first free
// "<file>.corrupt-<seconds>[-N]". Returns the new name, or "" with `error` set.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::filesystem::path base = file;
  base += ".corrupt-" + std::to_string(stamp);
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::path aside = base;
    if (n > 1) aside += "-" + std::to_string(n);
    if (renameNoReplace(file, aside)) {
      for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file, sideAside = aside;
        side += suffix;
        sideAside += suffix;
        if (::access(side.c_str(), F_OK) == 0 && !renameNoReplace(side, sideAside))
          ::unlink(side.c_str());  // never let the old log replay into the fresh store
      }
      return aside;
    }
    if (errno != EEXIST) {
      error = std::strerror(errno);
      return {};
    }
  }
  error = "too many damaged copies already";
  return {};
}

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(
    const std::filesystem::path& file, std::string* problemOut, int busyTimeoutMs) {
  auto report = [&](const std::string& message) {
    if (problemOut) *problemOut = message;
    return nullptr;
  };
  OpenProblem problem;
  auto impl = tryOpen(file, busyTimeoutMs, problem);
  if (!impl) {
    if (!problem.damaged) return report(file.string() + ": " + problem.message);
    std::string error;
    std::filesystem::path aside = moveAside(file, error);
    if (aside.empty()) {
      log::error("preferences " + file.string() + " is damaged (" + problem.message +
                 ") and cannot be moved aside: " + error);
      return report(file.string() + ": damaged (" + problem.message + ")");
    }
    log::error("preferences " + file.string() + " is damaged (" + problem.message + "); moved to " +
               aside.string() + " and starting from defaults");
    problem = {};
    impl = tryOpen(file, busyTimeoutMs, problem);
    if (!impl) return report(file.string() + ": " + problem.message);
  }
  return std::unique_ptr<SqlitePreferenceStore>(new SqlitePreferenceStore(std::move(impl)));
}

std::optional<PreferenceValue> SqlitePreferenceStore::get(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->cache.find(key);
  if (it == impl_->cache.end()) return std::nullopt;
  return it->second;
}

std::vector<std::pair<std::string, PreferenceValue>> SqlitePreferenceStore::all() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->cache.begin(), impl_->cache.end()};
}

PendingWrite SqlitePreferenceStore::submit(std::vector<PreferenceChange> changes) {
  PendingWrite result = impl_->enqueue(std::move(changes));
  impl_->wake.notify_one();
  return result;
}

bool SqlitePreferenceStore::write(std::vector<PreferenceChange> changes) {
  // Holding the connection keeps the writer thread out: the commit happens here, in order after
  // anything queued before, without a hand-over between threads.
  std::lock_guard dbLock(impl_->dbMutex);
  PendingWrite result = impl_->enqueue(std::move(changes));
  impl_->drainLocked(true);
  return result.wait();
}

bool SqlitePreferenceStore::flush() {
  impl_->drain(true);
  std::lock_guard lock(impl_->mutex);
  return std::exchange(impl_->failedSinceFlush, 0) == 0;
}

PreferenceStats SqlitePreferenceStore::stats() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stats;
}

std::string SqlitePreferenceStore::lastError() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->lastError;
}

}  // namespace engine
