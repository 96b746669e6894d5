#pragma once
// How a timed or race mission's stars are earned, and how far a run is from them as it goes.
//
// A star's pace is the steady run that earns it exactly: its time from the car's release to the
// finish spread evenly over the mission's checkpoints or laps (their legs are of equal length).
// At each split a run is ahead of a pace by the time it took less than that share. On a clock
// that counts down the finish time a star allows depends on the bonuses collected; the bonuses
// of the legs still to come are taken to be those of the legs behind (lap bonuses are fixed).
// At the finish the pace of a star is behind the run exactly when the run earned it.
#include <optional>
#include <string>

#include "velmorine/catalogue/level.hpp"

namespace velmorine {

// Where a run stands at a split: the k-th of the mission's splits (1-based), the game time since
// the car was released, the race clock right after the split, and the wait from the race start to
// the release.
struct SplitMoment {
  int split = 1;
  float sinceRelease = 0;
  float clock = 0;
  float releaseDelay = 0;
};

namespace star_pace {

// Whether the mission's stars go by its clock: laps, checkpoints and races.
bool hasPace(const Level& level);
// The number of splits of a run: each lap or checkpoint counted, the finish of a race.
int splitCount(const Level& level);
// The star the player chases: the one above those already earned on the mission, or the first
// with a time limit when that one has none (any finished race earns its first star).
int nextStar(const Level& level, int starsEarned);
// Seconds the run at `m` is behind (positive) or ahead (negative) of the pace of `stars`; nothing
// when that star has no time limit.
std::optional<float> behindStar(const Level& level, int stars, const SplitMoment& m);
// "3 STARS 0:42.0 LEFT  2 STARS 0:27.3 LEFT  1 STAR IN TIME", or "" for a mission without pace.
std::string thresholdsText(const Level& level);
// A difference as the pace display shows it: "+1.4" behind, "-0.3" ahead, tenths rounded ("+0.0"
// is behind by less than a twentieth).
std::string deltaText(float seconds);

}  // namespace star_pace
}  // namespace velmorine
