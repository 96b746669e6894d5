#include <sqlite3.h>

#include <chrono>
#include <string>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"

namespace engine {

// Table layout: one row per key, the value in the column of its kind (the others NULL).
// kind: 0 int, 1 float, 2 text.
struct SqlitePreferenceStore::Impl {
  sqlite3* db = nullptr;
  std::filesystem::path file;
  sqlite3_stmt* selectOne = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* deleteOne = nullptr;

  ~Impl() {
    sqlite3_finalize(selectOne);
    sqlite3_finalize(upsert);
    sqlite3_finalize(deleteOne);
    if (db) sqlite3_close(db);
  }

  bool exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      log::error(std::string("preferences ") + file.string() + ": " +
                 (err ? err : "unknown error"));
      sqlite3_free(err);
      return false;
    }
    return true;
  }

  void reportStep(const char* what) {
    log::error(std::string("preferences ") + file.string() + ": " + what +
               " failed: " + sqlite3_errmsg(db));
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SqlitePreferenceStore::~SqlitePreferenceStore() = default;

namespace {

// Opens the database and checks that it is a readable store with our table.
std::unique_ptr<SqlitePreferenceStore::Impl> tryOpen(const std::filesystem::path& file,
                                                     std::string& problem) {
  auto impl = std::make_unique<SqlitePreferenceStore::Impl>();
  impl->file = file;
  if (sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    problem = impl->db ? sqlite3_errmsg(impl->db) : "cannot open";
    return nullptr;
  }
  sqlite3_busy_timeout(impl->db, 2000);
  // A quick integrity check reads every page header: garbage files fail here.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(impl->db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
    problem = sqlite3_errmsg(impl->db);
    return nullptr;
  }
  int rc = sqlite3_step(check);
  std::string verdict = rc == SQLITE_ROW && sqlite3_column_text(check, 0)
                            ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                            : sqlite3_errmsg(impl->db);
  sqlite3_finalize(check);
  if (verdict != "ok") {
    problem = verdict;
    return nullptr;
  }
  const char* setup =
      "PRAGMA journal_mode=WAL;"
      "PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS preferences ("
      " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
      " int_value INTEGER, float_value REAL, text_value TEXT);";
  char* err = nullptr;
  if (sqlite3_exec(impl->db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
    problem = err ? err : "cannot create the table";
    sqlite3_free(err);
    return nullptr;
  }
  auto prepare = [&](const char* sql, sqlite3_stmt** out) {
    return sqlite3_prepare_v2(impl->db, sql, -1, out, nullptr) == SQLITE_OK;
  };
  if (!prepare("SELECT kind, int_value, float_value, text_value FROM preferences WHERE key = ?1",
               &impl->selectOne) ||
      !prepare("INSERT INTO preferences (key, kind, int_value, float_value, text_value)"
               " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(key) DO UPDATE SET kind = excluded.kind,"
               " int_value = excluded.int_value, float_value = excluded.float_value,"
               " text_value = excluded.text_value",
               &impl->upsert) ||
      !prepare("DELETE FROM preferences WHERE key = ?1", &impl->deleteOne)) {
    problem = sqlite3_errmsg(impl->db);
    return nullptr;
  }
  return impl;
}

PreferenceValue readRow(sqlite3_stmt* st, int firstColumn) {
  int kind = sqlite3_column_int(st, firstColumn);
  if (kind == 0) return sqlite3_column_int(st, firstColumn + 1);
  if (kind == 1) return static_cast<float>(sqlite3_column_double(st, firstColumn + 2));
  const unsigned char* text = sqlite3_column_text(st, firstColumn + 3);
  return std::string(text ? reinterpret_cast<const char*>(text) : "");
}

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(
    const std::filesystem::path& file) {
  std::string problem;
  auto impl = tryOpen(file, problem);
  if (!impl) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::filesystem::path aside = file;
    aside += ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    // The WAL and shared-memory files belong to the broken store; keep them with it.
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path side = file;
      side += suffix;
      std::filesystem::path sideAside = aside;
      sideAside += suffix;
      std::error_code ignored;
      if (std::filesystem::exists(side)) std::filesystem::rename(side, sideAside, ignored);
    }
    if (ec) {
      log::error("preferences " + file.string() + " is unreadable (" + problem +
                 ") and cannot be moved aside: " + ec.message());
      return nullptr;
    }
    log::error("preferences " + file.string() + " is unreadable (" + problem + "); moved to " +
               aside.string() + " and starting from defaults");
    impl = tryOpen(file, problem);
    if (!impl) {
      log::error("preferences " + file.string() + " cannot be created: " + problem);
      return nullptr;
    }
  }
  return std::unique_ptr<SqlitePreferenceStore>(new SqlitePreferenceStore(std::move(impl)));
}

std::optional<PreferenceValue> SqlitePreferenceStore::get(std::string_view key) const {
  sqlite3_stmt* st = impl_->selectOne;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  std::optional<PreferenceValue> result;
  if (sqlite3_step(st) == SQLITE_ROW) result = readRow(st, 0);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return result;
}

bool SqlitePreferenceStore::set(std::string_view key, const PreferenceValue& value) {
  // A single statement in autocommit mode is its own transaction; with synchronous=FULL it is
  // on disk when step returns.
  sqlite3_stmt* st = impl_->upsert;
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, static_cast<int>(value.index()));
  if (auto* i = std::get_if<int>(&value)) sqlite3_bind_int(st, 3, *i);
  if (auto* f = std::get_if<float>(&value)) sqlite3_bind_double(st, 4, *f);
  if (auto* s = std::get_if<std::string>(&value))
    sqlite3_bind_text(st, 5, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  if (!ok) impl_->reportStep("write");
  sqlite3_reset(st);
  return ok;
}

bool SqlitePreferenceStore::remove(std::string_view key) {
  sqlite3_stmt* st = impl_->deleteOne;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  if (!ok) impl_->reportStep("delete");
  sqlite3_reset(st);
  return ok;
}

bool SqlitePreferenceStore::clear() { return impl_->exec("DELETE FROM preferences"); }

std::vector<std::pair<std::string, PreferenceValue>> SqlitePreferenceStore::all() const {
  std::vector<std::pair<std::string, PreferenceValue>> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(impl_->db,
                         "SELECT key, kind, int_value, float_value, text_value FROM preferences"
                         " ORDER BY key",
                         -1, &st, nullptr) != SQLITE_OK) {
    impl_->reportStep("listing");
    return out;
  }
  while (sqlite3_step(st) == SQLITE_ROW) {
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), readRow(st, 1));
  }
  sqlite3_finalize(st);
  return out;
}

}  // namespace engine
