#include "velmorine/race/star_pace.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmorine::star_pace {
namespace {

bool countsDown(const Level& level) { return level.gameTimeLimit > 0; }

// The clock a timed mission must show at the finish for `stars` (the rule of the timed modes).
double clockNeeded(const Level& level, int stars) {
  const double good = level.goodFinishTime;
  return stars >= 3 ? good : stars == 2 ? good * 0.65 : 0.0;
}

// The race time a race mission allows for `stars`, or nothing for the first star.
std::optional<float> raceTimeAllowed(const Level& level, int stars) {
  const float good = level.goodFinishTime;
  if (stars >= 3) return good;
  if (stars == 2) return good * 1.25f;
  return std::nullopt;
}

// "1:05.3", tenths rounded towards `up` so that the text never promises more than the rule.
std::string clockText(double seconds, bool up) {
  const double tenths = up ? std::ceil(seconds * 10 - 1e-6) : std::floor(seconds * 10 + 1e-6);
  const long t = std::max(0L, static_cast<long>(tenths));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld.%ld", t / 600, (t / 10) % 60, t % 10);
  return buffer;
}

}  // namespace

bool hasPace(const Level& level) {
  if (level.gameType == "lap" || level.gameType == "checkpoints")
    return countsDown(level) && level.neededCheckpointsCount > 0;
  return level.gameType == "racing" && level.goodFinishTime > 0;
}

int splitCount(const Level& level) {
  return level.gameType == "racing" ? 1 : std::max(1, level.neededCheckpointsCount);
}

int nextStar(const Level& level, int starsEarned) {
  const int next = std::clamp(starsEarned + 1, 1, 3);
  if (level.gameType == "racing" && next == 1) return 2;
  return next;
}

std::optional<float> behindStar(const Level& level, int stars, const SplitMoment& m) {
  if (!hasPace(level)) return std::nullopt;
  const int n = splitCount(level);
  const int k = std::clamp(m.split, 1, n);
  double finish = 0;  // the star's time from the release to the finish
  if (level.gameType == "racing") {
    const std::optional<float> allowed = raceTimeAllowed(level, stars);
    if (!allowed) return std::nullopt;
    finish = double(*allowed) - m.releaseDelay;
  } else {
    // The clock after k splits is the limit plus the bonuses so far minus the time since the
    // race start; which gives the bonuses so far.
    const double elapsed = double(m.releaseDelay) + m.sinceRelease;
    const double bonuses = double(m.clock) + elapsed - level.gameTimeLimit;
    // The winning lap adds no bonus, every lap before it the level's; checkpoint bonuses vary.
    const double allBonuses = level.gameType == "lap" ? double(n - 1) * level.checkPointTimeToAdd
                                                      : bonuses * double(n) / double(k);
    finish = level.gameTimeLimit + allBonuses - clockNeeded(level, stars) - m.releaseDelay;
  }
  const double pace = finish * double(k) / double(n);
  return static_cast<float>(double(m.sinceRelease) - pace);
}

std::string thresholdsText(const Level& level) {
  if (!hasPace(level)) return "";
  std::string text;
  for (int stars = 3; stars >= 1; --stars) {
    std::string need;
    if (level.gameType == "racing") {
      const std::optional<float> allowed = raceTimeAllowed(level, stars);
      need = allowed ? "UNDER " + clockText(*allowed, false) : "FINISH";
    } else {
      need = stars > 1 ? clockText(clockNeeded(level, stars), true) + " LEFT" : "IN TIME";
    }
    if (!text.empty()) text += "   ";
    text += std::to_string(stars) + (stars > 1 ? " STARS " : " STAR ") + need;
  }
  return text;
}

std::string deltaText(float seconds) {
  const long tenths = std::lround(double(seconds) * 10);
  char buffer[32];
  // The sign is the difference's own, so "+0.0" is a hair behind and shows as behind.
  std::snprintf(buffer, sizeof buffer, "%c%ld.%ld", seconds > 0 ? '+' : '-', std::labs(tenths) / 10,
                std::labs(tenths) % 10);
  return buffer;
}

}  // namespace velmorine::star_pace
