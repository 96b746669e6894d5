// Heightmap fills at 1025 x 1025 (or --size): the builder on one thread (the floor every figure is
// measured against), then on K threads, each beside its target (speed-up >= 0.8 K up to 8 threads,
// >= 0.7 K beyond), with the time a sample costs each thread and whether the grid is bit for bit
// the one-thread grid, and the processor time the fill used: a sample's processor cost that stays
// flat while the speed-up falls short means the machine did not give the fill its cores (other
// load), one that rises means the threads slow each other down. Then `velmorine terrain` itself
// (fill, heightmap PNG, start and exit of the program) beside the fill alone at the same K (target:
// within 20 %). For reference, the same height formula written directly against libnoise, on one
// thread.
//   build/ci/bench/terrain_bench [--size N] [--repeat R] [--threads 1,2,4,8,15]
//                                [--velmorine PATH]
// Each time is the fastest of R runs (default 3): a shared machine only ever slows a run down.
#include <fcntl.h>
#include <libnoise/noise.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "velmorine/terrain/heightmapbuilder.hpp"

// Times terrain height fills and turns the results into an exit status. main fills once on a
// single thread and keeps both the time and the grid; each threaded row is then divided by that
// time and compared with that grid. The threaded times are stored in the order of the thread
// counts, so the later runs of the external program can be set against the fill with the same
// count. A missed speed, a differing grid or too slow a command clears one shared flag, which
// decides between exit status 0 and 1.
extern char** environ;

namespace {

// Shared by the builder and the libnoise graph; the graph offsets it by 1000 to 5000 so that its
// generators do not repeat one another's noise.
constexpr int kSeed = 586;
constexpr float kWorld = 2000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// n samples span n - 1 intervals, so the spacing is 2000 / 1024 = 1.953125 at n = 1025 and the
// last sample lands on the far edge. n must be greater than 1, which the size check in main
// ensures.
void setUp(velmorine::Heightmapbuilder& b, int n, int threads) {
  b.Heightmap = engine::HeightGrid(n, n);
  b.TerrainSeed = kSeed;
  b.TerrainSize = {kWorld, 600, kWorld};
  b.HeightmapScale = {kWorld / (n - 1), kWorld / (n - 1)};
  b.HeightMultiplier = 1;
  b.BumpMultiplier = 1;
  b.ThreadCount = threads;
}

// User and system time of every thread of this process so far, in milliseconds.
double processorMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](timeval t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

struct FillTime {
  double wallMs;       // the fastest run
  double processorMs;  // the least processor time of a run, all threads together
};

// The fastest of `repeat` fills on `threads` threads; `grid` gets the last one's heights.
FillTime fill(int n, int threads, int repeat, engine::HeightGrid& grid) {
  FillTime best{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  for (int i = 0; i < repeat; ++i) {
    velmorine::Heightmapbuilder b;
    setUp(b, n, threads);
    b.initNoiseGenerators();
    const double cpu0 = processorMs();
    const auto t0 = Clock::now();
    b.fillHeightmap();
    best.wallMs = std::min(best.wallMs, msSince(t0));
    best.processorMs = std::min(best.processorMs, processorMs() - cpu0);
    grid = std::move(b.Heightmap);
  }
  return best;
}

// The same generator graph and height formula written directly against libnoise, one thread.
engine::HeightGrid libnoiseFill(int n) {
  using namespace noise::module;
  {
    // libnoise modules keep pointers to their sources rather than copies, so every module here has
    // to stay alive until the last GetValue. The half * (one + noise) pattern maps -1..1 to 0..1:
    // noise of -0.2 gives 0.4.
    Const half, one;
    half.SetConstValue(0.5);
    one.SetConstValue(1.0);

    Perlin islandsN;
    islandsN.SetSeed(kSeed);
    islandsN.SetFrequency(0.001);
    islandsN.SetOctaveCount(6);
    islandsN.SetPersistence(0.4);
    islandsN.SetLacunarity(2.17);
    Add islandsSum;
    islandsSum.SetSourceModule(0, one);
    islandsSum.SetSourceModule(1, islandsN);
    Multiply islands;
    islands.SetSourceModule(0, half);
    islands.SetSourceModule(1, islandsSum);

    Perlin mountainN;
    mountainN.SetSeed(kSeed + 1000);
    mountainN.SetFrequency(0.000025);
    mountainN.SetOctaveCount(2);
    mountainN.SetPersistence(0.5);
    mountainN.SetLacunarity(2.17);
    // Two octaves at persistence 0.5 have amplitudes adding up to 1.5, so the raw noise may leave
    // -1..1; clamping first keeps the mapped value within 0..1.
    Clamp mountainClamp;
    mountainClamp.SetSourceModule(0, mountainN);
    mountainClamp.SetBounds(-1, 1);
    Add mountainSum;
    mountainSum.SetSourceModule(0, one);
    mountainSum.SetSourceModule(1, mountainClamp);
    Multiply mountain;
    mountain.SetSourceModule(0, half);
    mountain.SetSourceModule(1, mountainSum);

    RidgedMulti ridge;
    ridge.SetSeed(kSeed + 2000);
    ridge.SetFrequency(0.0005);
    ridge.SetLacunarity(2.17);

    Perlin bumpN;
    bumpN.SetSeed(kSeed + 3000);
    bumpN.SetFrequency(1);
    bumpN.SetOctaveCount(1);
    ScalePoint bumpScaled;
    bumpScaled.SetSourceModule(0, bumpN);
    bumpScaled.SetScale(0.0008, 0, 0.0008);
    Add bumpSum;
    bumpSum.SetSourceModule(0, one);
    bumpSum.SetSourceModule(1, bumpScaled);
    Multiply bump;
    bump.SetSourceModule(0, half);
    bump.SetSourceModule(1, bumpSum);

    Perlin small;
    small.SetSeed(kSeed + 4000);
    small.SetFrequency(0.0075);
    small.SetOctaveCount(1);
    RidgedMulti small2;
    small2.SetSeed(kSeed + 5000);
    small2.SetFrequency(0.075);
    small2.SetOctaveCount(4);
    small2.SetLacunarity(2.17);

    engine::HeightGrid grid(n, n);
    const float s = kWorld / (n - 1);
    const float hx = kWorld * 0.5f;
    // Starting at 0 means top is never negative, even if every height is.
    float top = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const double x = c * s, z = r * s;
        const float b = static_cast<float>(bump.GetValue(x, 0, z));
        const float i = static_cast<float>(islands.GetValue(x, 0, z));
        const float m = static_cast<float>(mountain.GetValue(x, 0, z));
        // Subtracting the threshold lets ridges grow from zero instead of jumping at 0.33: m =
        // 0.53 with a ridge value of 0.5 gives 0.1, which adds 0.075 to the height. Below the
        // threshold the ridge noise is not evaluated at all.
        const float ridgeV =
            m >= 0.33f ? (m - 0.33f) * static_cast<float>(ridge.GetValue(x, 0, z)) : 0;
        const float sm = static_cast<float>(small.GetValue(x, 0, z));
        const float sm2 = static_cast<float>(small2.GetValue(x, 0, z));
        float h = b * b * 1 * 0.3f + 0.05f;
        h = (i - 0.5f) * 0.1f + h;
        h = 0.75f * ridgeV + h;
        h = sm * 0.009f + h;
        h = sm2 * 0.005f + h;
        // The larger axis distance makes a square falloff, 0 at the centre and 1 on the border.
        // The tenth power keeps the interior nearly untouched: d = 0.5 lowers the height by about
        // 0.0007, d = 0.9 by about 0.26 and d = 1 by 0.75.
        const float dx = std::fabs(hx - c * s) / hx, dz = std::fabs(hx - r * s) / hx;
        const float d = dx > dz ? dx : dz;
        h = h + static_cast<float>(std::pow(d, 10.0)) * -0.75f;
        grid.at(r, c) = h;
        if (h > top) top = h;
      }
    }
    velmorine::Heightmapbuilder::normalise(grid, top);
    return grid;
  }
}

// Wall time of one run of the program, its output discarded; infinity when it failed.
double runMs(const std::vector<std::string>& args) {
  // The pointers refer to the strings in args, which must outlive the spawn call; the closing null
  // marks the end of the list.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // The clock runs from before the spawn until waitpid returns, so process start and exit are
  // included.
  const auto t0 = Clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::numeric_limits<double>::infinity();
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = msSince(t0);
  // Infinity loses every std::min in the caller, so a failed run counts only when all repeats
  // fail, and then the ratio misses its target.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms
                                                       : std::numeric_limits<double>::infinity();
}

[[noreturn]] void usage(const std::string& problem) {
  std::fprintf(stderr,
               "terrain_bench: %s\nusage: terrain_bench [--size N] [--repeat R] "
               "[--threads 1,2,4,...] [--velmorine PATH]\n",
               problem.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int n = 1025, repeat = 3;
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  std::vector<int> counts;
  std::string velmorine =
      (std::filesystem::absolute(argv[0]).parent_path().parent_path() / "app" / "velmorine")
          .string();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) usage("missing value after " + a);
    const std::string v = argv[++i];
    if (a == "--size") {
      n = std::atoi(v.c_str());
      if (n < 33 || n > 4097 || ((n - 1) & (n - 2)) != 0) usage("--size must be 2^k + 1");
    } else if (a == "--repeat") {
      repeat = std::atoi(v.c_str());
      if (repeat < 1 || repeat > 50) usage("--repeat must be 1..50");
    } else if (a == "--threads") {
      std::stringstream list(v);
      for (std::string item; std::getline(list, item, ',');) {
        const int k = std::atoi(item.c_str());
        if (k < 1 || k > 256) usage("--threads takes counts 1..256");
        counts.push_back(k);
      }
    } else if (a == "--velmorine") {
      velmorine = v;
    } else {
      usage("unknown option " + a);
    }
  }
  if (counts.empty())
    for (int k : {2, 4, 8, 15})
      if (k <= cores) counts.push_back(k);

  engine::HeightGrid one;
  const FillTime singleTime = fill(n, 1, repeat, one);
  const double single = singleTime.wallMs;
  const double samples = double(n) * n;
  double load[3] = {};
  getloadavg(load, 3);
  std::printf("%d x %d heightmap, %d cores, fastest of %d, load average %.2f\n", n, n, cores,
              repeat, load[0]);
  std::printf("floor: one-thread fill %.1f ms (%.0f ns a sample, %.0f ns of processor time)\n",
              single, single * 1e6 / samples, singleTime.processorMs * 1e6 / samples);
  {
    auto t0 = Clock::now();
    const engine::HeightGrid reference = libnoiseFill(n);
    const double ms = msSince(t0);
    std::printf("libnoise graph of the same formula, one thread: %.1f ms (%.0f ns a sample)\n", ms,
                ms * 1e6 / samples);
  }
  std::printf("%8s %10s %9s %8s %6s %16s %14s %10s\n", "threads", "fill ms", "speed-up", "target",
              "met", "ns/sample/thread", "cpu ns/sample", "identical");
  bool allMet = true;
  std::vector<double> fills;
  for (int k : counts) {
    engine::HeightGrid grid;
    const FillTime time = fill(n, k, repeat, grid);
    const double ms = time.wallMs;
    fills.push_back(ms);
    const double speedup = single / ms, target = (k <= 8 ? 0.8 : 0.7) * k;
    const bool same = grid.cells().size() == one.cells().size() &&
                      std::memcmp(grid.cells().data(), one.cells().data(),
                                  one.cells().size() * sizeof(float)) == 0;
    allMet &= speedup >= target && same;
    std::printf("%8d %10.1f %8.2fx %7.2fx %6s %16.0f %14.0f %10s\n", k, ms, speedup, target,
                speedup >= target ? "yes" : "NO", ms * k * 1e6 / samples,
                time.processorMs * 1e6 / samples, same ? "yes" : "NO");
  }

  if (access(velmorine.c_str(), X_OK) == 0) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("terrain_bench." + std::to_string(getpid()) + ".png"))
                                .string();
    std::printf("`velmorine terrain --seed hills --size %d --threads K` beside the fill alone:\n",
                n);
    std::printf("%8s %12s %10s %8s %8s %6s\n", "threads", "command ms", "fill ms", "ratio",
                "target", "met");
    for (std::size_t i = 0; i < counts.size(); ++i) {
      double best = std::numeric_limits<double>::infinity();
      for (int r = 0; r < repeat; ++r)
        best = std::min(best,
                        runMs({velmorine, "terrain", "--seed", "hills", "--size", std::to_string(n),
                               "--threads", std::to_string(counts[i]), "--out", out}));
      const double ratio = best / fills[i];
      allMet &= ratio <= 1.2;
      std::printf("%8d %12.1f %10.1f %7.2fx %7.2fx %6s\n", counts[i], best, fills[i], ratio, 1.2,
                  ratio <= 1.2 ? "yes" : "NO");
    }
    std::filesystem::remove(out);
  } else {
    std::printf("(no program at %s: the command was not timed)\n", velmorine.c_str());
  }
  std::printf("%s\n", allMet ? "every target met" : "some targets missed");
  return allMet ? 0 : 1;
}
