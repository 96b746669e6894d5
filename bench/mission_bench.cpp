// Every mission of the catalogue as a player's machine runs it from the command line: one
// `velmorine race --driver autopilot --json` process per mission, pinned to one core, timed from
// the spawn to its exit (so start-up is included). Next to each race it times the same mission
// stopped after its first frame (the start-up alone), and as the floor of both it times
// `velmorine --version` (starting the program and doing nothing).
//   build/ci/bench/mission_bench [--velmorine PATH] [--repeat N] [--cpu C] [--only CAR:LEVEL]
// Each figure is the fastest of N runs (default 3). Prints one line per mission, then the worst
// speed-up (race seconds per wall second; the target is 300x) and the slowest start-up (the
// target is under 20 ms), each beside its floor, the ratio and the target.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok = false;
  double wallMs = 0;
  std::string out;  // the child's standard output
};

// Runs `args` with its output captured and its standard error discarded.
Run spawn(const std::vector<std::string>& args) {
  Run run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return run;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The fastest of `repeat` runs (a shared machine only ever slows a run down).
Run fastest(const std::vector<std::string>& args, int repeat) {
  Run best;
  best.wallMs = std::numeric_limits<double>::infinity();
  for (int i = 0; i < repeat; ++i) {
    Run r = spawn(args);
    if (!r.ok) return r;
    if (r.wallMs < best.wallMs) best = r;
  }
  return best;
}

struct Mission {
  std::string car;
  int level;
};

std::vector<Mission> catalogue() {
  std::vector<Mission> out;
  for (const char* car : {"Lamborghini", "Audi", "Chevrolet", "Saleen", "Nissan", "Mustang",
                          "Acura", "Aston", "Ferrari"})
    for (int level = 0; level < 6; ++level) out.push_back({car, level});
  return out;
}

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "mission_bench: %s\nusage: mission_bench [--velmorine PATH] [--repeat N] "
               "[--cpu C] [--only CAR:LEVEL]\n",
               problem);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path self = fs::absolute(argv[0]);
  std::string velmorine = (self.parent_path().parent_path() / "app" / "velmorine").string();
  int repeat = 3;
  int cpu = -1;
  std::vector<Mission> missions = catalogue();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) usage(("missing value after " + a).c_str());
    const std::string v = argv[++i];
    if (a == "--velmorine") {
      velmorine = v;
    } else if (a == "--repeat") {
      repeat = std::atoi(v.c_str());
      if (repeat < 1 || repeat > 100) usage("--repeat must be 1..100");
    } else if (a == "--cpu") {
      cpu = std::atoi(v.c_str());
    } else if (a == "--only") {
      const auto colon = v.find(':');
      if (colon == std::string::npos) usage("--only takes CAR:LEVEL");
      missions = {{v.substr(0, colon), std::atoi(v.c_str() + colon + 1)}};
    } else {
      usage(("unknown option " + a).c_str());
    }
  }
  if (access(velmorine.c_str(), X_OK) != 0) usage(("no program at " + velmorine).c_str());

  // One core for this program and every race it starts (children inherit the mask).
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (cpu < 0) cpu = sched_getcpu();
  CPU_SET(cpu, &mask);
  if (sched_setaffinity(0, sizeof mask, &mask) != 0) usage("cannot pin to that core");

  std::error_code ec;
  const fs::path data = fs::temp_directory_path() / ("mission_bench." + std::to_string(getpid()));
  fs::create_directories(data, ec);

  const Run floor = fastest({velmorine, "--version"}, repeat * 3);
  if (!floor.ok) usage("the program does not start");
  double load[3] = {};
  getloadavg(load, 3);
  std::printf(
      "core %d, fastest of %d runs each, load average %.2f; floor: `velmorine --version` %.1f ms\n",
      cpu, repeat, load[0], floor.wallMs);
  std::printf("%-13s %-11s %8s %9s %9s %10s\n", "mission", "kind", "race s", "wall ms", "speed-up",
              "start-up ms");

  double worstSpeedup = std::numeric_limits<double>::infinity();
  double worstStartup = 0;
  std::string worstSpeedupAt, worstStartupAt;
  int failures = 0;
  for (const Mission& m : missions) {
    const std::string name = m.car + ":" + std::to_string(m.level);
    const fs::path dir = data / name;
    fs::remove_all(dir, ec);
    const std::vector<std::string> common = {
        velmorine,    "race",       "--car",  m.car, "--level", std::to_string(m.level),
        "--data-dir", dir.string(), "--seed", "7",   "--json"};
    std::vector<std::string> raceArgs = common;
    raceArgs.insert(raceArgs.end(), {"--driver", "autopilot"});
    std::vector<std::string> startArgs = common;
    startArgs.insert(startArgs.end(), {"--driver", "idle", "--max-seconds", "0.001"});

    const Run start = fastest(startArgs, repeat);
    const Run race = fastest(raceArgs, repeat);
    // The summary is the last line of the output.
    std::string last = race.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.find_last_of('\n') + 1);
    nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    if (!start.ok || !race.ok || summary.is_discarded() || summary.value("result", "") != "win") {
      std::printf("%-13s did not run to a win\n", name.c_str());
      ++failures;
      continue;
    }
    const double raceSeconds = summary.value("realSeconds", 0.0);
    const double speedup = raceSeconds / (race.wallMs / 1000);
    std::printf("%-13s %-11s %8.1f %9.1f %8.0fx %10.1f\n", name.c_str(),
                summary.value("gameType", "").c_str(), raceSeconds, race.wallMs, speedup,
                start.wallMs);
    std::fflush(stdout);
    if (speedup < worstSpeedup) worstSpeedup = speedup, worstSpeedupAt = name;
    if (start.wallMs > worstStartup) worstStartup = start.wallMs, worstStartupAt = name;
  }
  fs::remove_all(data, ec);
  if (failures == static_cast<int>(missions.size())) return 1;
  constexpr double kSpeedupTarget = 300, kStartupTargetMs = 20;
  std::printf("worst speed-up %.0fx (%s), floor 1x real time, ratio %.0fx, target >= %.0fx: %s\n",
              worstSpeedup, worstSpeedupAt.c_str(), worstSpeedup, kSpeedupTarget,
              worstSpeedup >= kSpeedupTarget ? "pass" : "MISS");
  std::printf(
      "slowest start-up %.1f ms (%s), floor `velmorine --version` %.1f ms, ratio %.2fx, "
      "target < %.0f ms: %s\n",
      worstStartup, worstStartupAt.c_str(), floor.wallMs, worstStartup / floor.wallMs,
      kStartupTargetMs, worstStartup < kStartupTargetMs ? "pass" : "MISS");
  return failures ? 1 : 0;
}
