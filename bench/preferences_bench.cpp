// Preference store latency on this machine's disk, beside the disk's own floor measured in the
// same run:
//   BM_DiskFdatasync      the floor: rewrite 4 KB of a file and fdatasync it
//   BM_PreferenceSet/N    an acknowledged `set` (committed when it returns, as `prefs set` does),
//                         back to back (N = 0) or one every N microseconds
//   BM_PreferenceWinWrite a win's two keys as one blocking transaction
//   BM_PreferenceSubmit   what the game thread pays for a write (queued; the writer commits it)
//   BM_PreferenceRead     a read
// Each prints p50_us, p99_us, p999_us and max_us (per-operation latencies), and the run ends with
// the `set` p99 beside the disk's floor and the target (50 us). The store lives in
// $VELMORINE_BENCH_DIR, by default the current directory (pick a directory on the disk that
// matters; a RAM-backed /tmp would hide the disk).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/preferences.hpp"

namespace {

std::filesystem::path benchDir() {
  const char* dir = std::getenv("VELMORINE_BENCH_DIR");
  return dir && *dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

std::filesystem::path benchFile(const char* name) {
  return benchDir() / ("velmorine-bench-" + std::to_string(getpid()) + "-" + name);
}

void removeStore(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
}

// p99 of each benchmark by name, for the closing summary.
std::map<std::string, double>& p99s() {
  static std::map<std::string, double> byName;
  return byName;
}

// Per-operation latencies, reported as percentiles.
class Latencies {
 public:
  using Clock = std::chrono::steady_clock;
  void add(Clock::time_point start) {
    samples_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // `key` names the figure in the closing summary.
  void report(benchmark::State& state, const std::string& key) {
    if (samples_.empty()) return;
    std::sort(samples_.begin(), samples_.end());
    auto at = [&](double q) {
      return samples_[std::min(samples_.size() - 1, static_cast<std::size_t>(q * samples_.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    p99s()[key] = at(0.99);
    state.counters["p999_us"] = at(0.999);
    state.counters["max_us"] = samples_.back();
  }

 private:
  std::vector<double> samples_;
};

void BM_DiskFdatasync(benchmark::State& state) {
  const auto file = benchFile("floor");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    state.SkipWithError("cannot create the floor's file");
    return;
  }
  std::vector<char> page(4096, 'v');
  Latencies latencies;
  for (auto _ : state) {
    auto start = Latencies::Clock::now();
    if (::pwrite(fd, page.data(), page.size(), 0) != static_cast<ssize_t>(page.size()) ||
        ::fdatasync(fd) != 0) {
      state.SkipWithError("write failed");
      break;
    }
    latencies.add(start);
    ++page[0];
  }
  ::close(fd);
  std::filesystem::remove(file);
  latencies.report(state, "fdatasync");
}
BENCHMARK(BM_DiskFdatasync)->Unit(benchmark::kMicrosecond)->Iterations(500);

// range(0): microseconds between sets (0: back to back, a storm no caller makes; 1000: a set
// every millisecond, still far more often than the game or `prefs set` write).
void BM_PreferenceSet(benchmark::State& state) {
  const auto file = benchFile("set.db");
  auto store = engine::SqlitePreferenceStore::open(file);
  const auto pause = std::chrono::microseconds(state.range(0));
  Latencies latencies;
  int i = 0;
  for (auto _ : state) {
    auto start = Latencies::Clock::now();
    if (!store->set("level_stars_Saleen_" + std::to_string(i % 6), i)) {
      state.SkipWithError("set failed");
      break;
    }
    latencies.add(start);
    ++i;
    if (pause.count() > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(pause);
      state.ResumeTiming();
    }
  }
  store.reset();
  removeStore(file);
  latencies.report(state, "set/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_PreferenceSet)->Unit(benchmark::kMicrosecond)->Arg(0)->Iterations(20000);
BENCHMARK(BM_PreferenceSet)->Unit(benchmark::kMicrosecond)->Arg(1000)->Iterations(5000);

void BM_PreferenceWinWrite(benchmark::State& state) {
  const auto file = benchFile("win.db");
  auto store = engine::SqlitePreferenceStore::open(file);
  Latencies latencies;
  int i = 0;
  for (auto _ : state) {
    auto start = Latencies::Clock::now();
    if (!store->write(
            {engine::PreferenceChange::set("level_stars_Audi_" + std::to_string(i % 6), 1 + i % 3),
             engine::PreferenceChange::set("total_stars", i % 163)})) {
      state.SkipWithError("write failed");
      break;
    }
    latencies.add(start);
    ++i;
  }
  store.reset();
  removeStore(file);
  latencies.report(state, "win");
}
BENCHMARK(BM_PreferenceWinWrite)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_PreferenceSubmit(benchmark::State& state) {
  const auto file = benchFile("submit.db");
  auto store = engine::SqlitePreferenceStore::open(file);
  Latencies latencies;
  int i = 0;
  for (auto _ : state) {
    auto start = Latencies::Clock::now();
    store->submit({engine::PreferenceChange::set("ControlType", std::to_string(i++ % 3))});
    latencies.add(start);
    // A frame's worth of time between writes, as a game would space them.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.ResumeTiming();
  }
  if (!store->flush()) state.SkipWithError("a submitted write failed");
  store.reset();
  removeStore(file);
  latencies.report(state, "submit");
}
BENCHMARK(BM_PreferenceSubmit)->Unit(benchmark::kMicrosecond)->Iterations(5000);

void BM_PreferenceRead(benchmark::State& state) {
  const auto file = benchFile("read.db");
  auto store = engine::SqlitePreferenceStore::open(file);
  for (int i = 0; i < 100; ++i) store->set("key_" + std::to_string(i), i);
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(store->get("key_" + std::to_string(i++ % 100)));
  store.reset();
  removeStore(file);
}
BENCHMARK(BM_PreferenceRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto& p = p99s();
  const auto floor = p.find("fdatasync"), spaced = p.find("set/1000"), storm = p.find("set/0");
  if (floor == p.end() || spaced == p.end() || storm == p.end()) return 0;  // a filtered run
  constexpr double kTargetUs = 50;
  std::printf(
      "set p99 %.1f us (one every ms; back to back %.1f us), floor: 4 KB write + fdatasync p99 "
      "%.1f us, ratio %.2f, target <= %.0f us: %s\n",
      spaced->second, storm->second, floor->second, spaced->second / floor->second, kTargetUs,
      spaced->second <= kTargetUs ? "pass" : "MISS");
  return 0;
}
