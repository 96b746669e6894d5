#pragma once
// Where replays are kept: `replays/` in the data directory.
//   replays/recent/<time>-<car>-<level>.vmr   every recorded race, the newest kRecentKept kept
//   replays/best/<car>-<level>.vmr            the best run of each mission (the ghost drives it)
// Every file is written whole or not at all: into a temporary file beside it, flushed to the
// disk, then renamed over the old one, so a crash or a kill at any moment leaves either the old
// file or the new one, never a part. Temporary files a killed writer left behind are removed by
// the next save.
#include <filesystem>
#include <optional>
#include <string>

#include "velmorine/catalogue/level.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace velmorine {

// The mission at `index` of the car's group in the catalogue, or null.
const Level* missionLevel(const std::string& car, int index);

class BestRuns {
 public:
  static constexpr int kRecentKept = 20;

  // The replays folder of the data directory in use.
  static std::filesystem::path folder();
  static std::filesystem::path bestFile(const std::string& car, int level);

  // Keeps `replay` among the recent runs and, when it beats the mission's best (or there is
  // none), as its best. Returns false, with the reason, when a file could not be written.
  static bool save(const Replay& replay, std::string& error);

  // The mission's best run, or nothing (no file, or one that no longer reads or belongs to
  // other content).
  static std::optional<Replay> best(const std::string& car, int level);

  // Whether the run of `a` is better than that of `b`: a win beats anything else; between wins,
  // more stars, then more time left on a count-down or less time taken.
  static bool better(const ReplayHeader& a, const ReplayHeader& b);
};

// Writes `bytes` to `file` whole or not at all (see above). False, with the reason, on failure.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                         std::string& error);

}  // namespace velmorine
