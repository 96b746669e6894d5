#pragma once
// The key-value preference store: string keys, each holding an int, a float or a text. A missing
// key (or one holding another kind) reads as the caller's default.
//
// Writes take effect for readers at once and are committed in submission order. `submit` hands
// changes over and returns without waiting (the game thread never waits for the disk); the
// returned PendingWrite tells, once the commit is done, whether it worked. The blocking forms
// (`set`, `remove`, `clear`, `write`) commit on the calling thread and return the outcome; a
// store never reports success for a write it did not make.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using PreferenceValue = std::variant<int, float, std::string>;

// One change: a value for a key, the removal of a key, or the removal of every key.
struct PreferenceChange {
  enum class Kind { Set, Remove, Clear };
  Kind kind = Kind::Set;
  std::string key;
  PreferenceValue value;

  static PreferenceChange set(std::string_view key, PreferenceValue value);
  static PreferenceChange remove(std::string_view key);
  static PreferenceChange clear();
};

// The outcome of submitted changes, known once the store has committed them (or failed to).
// Copies share one outcome. A default-constructed PendingWrite stands for "nothing to write":
// done and successful.
class PendingWrite {
 public:
  PendingWrite() = default;
  static PendingWrite started();
  static PendingWrite failed(std::string error);

  bool done() const;  // never blocks
  bool wait() const;  // blocks until done; true when the changes are committed
  // The problem once done and failed; "" otherwise.
  std::string error() const;

  // For stores: reports the outcome once (later calls are ignored) and wakes every waiter.
  void complete(bool ok, std::string error = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// What a store has done since it was opened.
struct PreferenceStats {
  std::uint64_t commits = 0;        // transactions committed
  std::uint64_t callerCommits = 0;  // ... of which on a caller's thread (a blocking call)
  std::uint64_t failedWrites = 0;   // transactions that could not be committed
};

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::optional<PreferenceValue> get(std::string_view key) const = 0;
  // Every key and value, in key order.
  virtual std::vector<std::pair<std::string, PreferenceValue>> all() const = 0;
  // Applies `changes` together (all of them or none) without waiting for the disk. A failed
  // commit is logged and reported through the result.
  virtual PendingWrite submit(std::vector<PreferenceChange> changes) = 0;
  // Commits, on the calling thread, everything submitted so far. True when none of it failed.
  virtual bool flush() = 0;
  virtual PreferenceStats stats() const = 0;
  // The last commit problem, "" when none.
  virtual std::string lastError() const = 0;

  // Blocking forms: commit on the calling thread (after what was submitted before) and return
  // whether the changes are in the store.
  virtual bool write(std::vector<PreferenceChange> changes);
  bool set(std::string_view key, const PreferenceValue& value);
  bool remove(std::string_view key);
  bool clear();
};

// Keeps everything in memory; the store of tests and of runs without a usable data directory.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<PreferenceValue> get(std::string_view key) const override;
  std::vector<std::pair<std::string, PreferenceValue>> all() const override;
  PendingWrite submit(std::vector<PreferenceChange> changes) override;
  bool flush() override { return true; }
  PreferenceStats stats() const override;
  std::string lastError() const override { return {}; }

 private:
  mutable std::mutex mutex_;
  std::map<std::string, PreferenceValue, std::less<>> values_;
  std::uint64_t commits_ = 0;
};

// SQLite file in WAL mode with synchronous=NORMAL: a commit is in the file when it returns, so
// a killed process loses no committed write; only a power cut or an operating-system crash can
// lose the last commits. Reads are served from memory (the whole table is read at open);
// submitted changes are committed in order by a writer thread, each submission as one
// transaction with bound parameters.
class SqlitePreferenceStore final : public PreferenceStore {
 public:
  static constexpr int kBusyTimeoutMs = 5000;

  // Opens (or creates) the store at `file`. A store locked by another process is waited for up
  // to `busyTimeoutMs`, and never treated as damaged. Only a file that SQLite reports as corrupt
  // or not a database is moved aside, to "<file>.corrupt-<time>" (with "-2", "-3", ... when that
  // name is taken; never overwriting), with a one-line log, and a fresh store is created. Returns
  // null when no store can be used, with the reason in `problem`.
  static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& file,
                                                     std::string* problem = nullptr,
                                                     int busyTimeoutMs = kBusyTimeoutMs);
  ~SqlitePreferenceStore() override;  // commits what is still queued

  std::optional<PreferenceValue> get(std::string_view key) const override;
  std::vector<std::pair<std::string, PreferenceValue>> all() const override;
  PendingWrite submit(std::vector<PreferenceChange> changes) override;
  bool flush() override;
  PreferenceStats stats() const override;
  std::string lastError() const override;
  bool write(std::vector<PreferenceChange> changes) override;

  struct Impl;  // SQLite handles, the cache, the queue and the writer; in the source file

 private:
  explicit SqlitePreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The process-wide facade every game component calls. Until a store is installed, an in-memory
// store serves. The setters submit and return at once (see PreferenceStore::submit).
class Preferences {
 public:
  static void install(std::unique_ptr<PreferenceStore> store);
  // Installs `store` (an in-memory one when null) and hands back the one it replaces, so a
  // caller can run on a scratch store and put the real one back.
  static std::unique_ptr<PreferenceStore> exchange(std::unique_ptr<PreferenceStore> store);
  static PreferenceStore& store();

  static bool hasKey(std::string_view key);
  static int getInt(std::string_view key, int defaultValue = 0);
  static float getFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string getString(std::string_view key, std::string_view defaultValue = "");
  static PendingWrite setInt(std::string_view key, int value);
  static PendingWrite setFloat(std::string_view key, float value);
  static PendingWrite setString(std::string_view key, std::string_view value);
  static PendingWrite deleteKey(std::string_view key);
  static PendingWrite deleteAll();
  // Several changes as one transaction.
  static PendingWrite write(std::vector<PreferenceChange> changes);
  // Waits for every submitted write; true when none failed (see PreferenceStore::flush).
  static bool flush();
};

}  // namespace engine
