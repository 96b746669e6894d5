// Preference store latency: one acknowledged (durable) write, and one read, on the SQLite store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/platform/preferences.hpp"

namespace {

std::filesystem::path benchFile() {
  return std::filesystem::temp_directory_path() /
         ("velmorine-bench-" + std::to_string(getpid()) + ".db");
}

void BM_PreferenceWrite(benchmark::State& state) {
  auto file = benchFile();
  auto store = engine::SqlitePreferenceStore::open(file);
  int i = 0;
  for (auto _ : state) store->set("level_stars_Saleen_" + std::to_string(i++ % 6), i);
  store.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_PreferenceWrite)->Unit(benchmark::kMicrosecond);

void BM_PreferenceRead(benchmark::State& state) {
  auto file = benchFile();
  auto store = engine::SqlitePreferenceStore::open(file);
  for (int i = 0; i < 100; ++i) store->set("key_" + std::to_string(i), i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store->get("key_" + std::to_string(i++ % 100)));
  store.reset();
  std::filesystem::remove(file);
}
BENCHMARK(BM_PreferenceRead)->Unit(benchmark::kMicrosecond);

}  // namespace
