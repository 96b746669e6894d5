#pragma once
// The key-value preference store: string keys, each holding an int, a float or a text. A missing
// key (or one holding another kind) reads as the caller's default. Writes take effect at once.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using PreferenceValue = std::variant<int, float, std::string>;

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual std::optional<PreferenceValue> get(std::string_view key) const = 0;
  // Returns false when the write could not be made durable (the error is logged).
  virtual bool set(std::string_view key, const PreferenceValue& value) = 0;
  virtual bool remove(std::string_view key) = 0;
  virtual bool clear() = 0;
  virtual std::vector<std::pair<std::string, PreferenceValue>> all() const = 0;
};

// Keeps everything in memory; the store of tests and of runs without a data directory.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  std::optional<PreferenceValue> get(std::string_view key) const override;
  bool set(std::string_view key, const PreferenceValue& value) override;
  bool remove(std::string_view key) override;
  bool clear() override;
  std::vector<std::pair<std::string, PreferenceValue>> all() const override;

 private:
  std::vector<std::pair<std::string, PreferenceValue>> values_;
};

// SQLite file in WAL mode; each write is one transaction with bound parameters, so a process
// killed at any moment leaves every acknowledged write in the file.
class SqlitePreferenceStore final : public PreferenceStore {
 public:
  // Opens (or creates) the store at `file`. A file that is not a readable store is reported in
  // one log line and moved aside to "<file>.corrupt-<time>" (never deleted), and a fresh store
  // is created in its place. Returns null only when no store can be created at all.
  static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& file);
  ~SqlitePreferenceStore() override;

  std::optional<PreferenceValue> get(std::string_view key) const override;
  bool set(std::string_view key, const PreferenceValue& value) override;
  bool remove(std::string_view key) override;
  bool clear() override;
  std::vector<std::pair<std::string, PreferenceValue>> all() const override;

  struct Impl;  // SQLite handles; defined in the source file

 private:
  explicit SqlitePreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The process-wide facade every game component calls. Until a store is installed, an in-memory
// store serves.
class Preferences {
 public:
  static void install(std::unique_ptr<PreferenceStore> store);
  static PreferenceStore& store();

  static bool hasKey(std::string_view key);
  static int getInt(std::string_view key, int defaultValue = 0);
  static float getFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string getString(std::string_view key, std::string_view defaultValue = "");
  static void setInt(std::string_view key, int value);
  static void setFloat(std::string_view key, float value);
  static void setString(std::string_view key, std::string_view value);
  static void deleteKey(std::string_view key);
  static void deleteAll();
};

}  // namespace engine
