/*
 * Keeps star counts and the sensitivity choice in the preference store, with no copy held in the
 * object. Counts are read through one range check, so recordLevelStars compares and adds values
 * already within bounds.
 */
#include "velmorine/catalogue/player_model.hpp"

#include <algorithm>
#include <memory>

#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/run_slot.hpp"

namespace velmorine {
namespace {

constexpr const char* kTotalKey = "total_stars";
constexpr const char* kFirstRunKey = "player_first_run";
constexpr const char* kSensitivityKey = "sensetivity";

// Clamps only the returned value and leaves the store alone: with a maximum of 3, a stored 7 reads
// as 3 and a stored -2 as 0.
int readCount(const std::string& key, int max) {
  int value = engine::Preferences::getInt(key, 0);
  if (value >= 0 && value <= max) return value;
  int clamped = value < 0 ? 0 : max;
  engine::log::warning("Preference \"" + key + "\" holds " + std::to_string(value) +
                       ", outside 0.." + std::to_string(max) + "; reading it as " +
                       std::to_string(clamped));
  return clamped;
}

}  // namespace

PlayerModel& PlayerModel::instance() {
  auto& s = runSlot<PlayerModel>();
  if (!s) s.reset(new PlayerModel());
  return *s;
}

PlayerModel::PlayerModel() {
  // A nonzero flag means the defaults were applied before, so the player's later choices are not
  // overwritten.
  if (engine::Preferences::getInt(kFirstRunKey, 0) != 0) return;
  engine::Preferences::setInt(kFirstRunKey, 1);
  setSensetivity("Fast");
  GameSettings::setControlType(GameSettings::controlType::LRButtons);
  GameSettings::setSpeedUnits(GameSettings::speedUnits::KMH);
}

// Group "Audi" with id 2 gives "level_stars_Audi_2". Changing this format would orphan the stars
// already saved.
std::string PlayerModel::levelStarsKey(std::string_view levelGroupName, int level_id) {
  return "level_stars_" + std::string(levelGroupName) + "_" + std::to_string(level_id);
}

int PlayerModel::getLevelStars(std::string_view levelGroupName, int level_id) const {
  return readCount(levelStarsKey(levelGroupName, level_id), kMaxLevelStars);
}

void PlayerModel::setLevelStars(std::string_view levelGroupName, int level_id, int starCount) {
  engine::Preferences::setInt(levelStarsKey(levelGroupName, level_id), starCount);
}

int PlayerModel::getTotalStars() const { return readCount(kTotalKey, kMaxTotalStars); }

void PlayerModel::setTotalStars(int starCount) {
  engine::Preferences::setInt(kTotalKey, std::clamp(starCount, 0, kMaxTotalStars));
}

engine::PendingWrite PlayerModel::recordLevelStars(std::string_view levelGroupName, int level_id,
                                                   int starCount) {
  const int old = getLevelStars(levelGroupName, level_id);
  const int stars = std::clamp(starCount, 0, kMaxLevelStars);
  if (stars <= old) return {};
  // Only the gain is added: with 1 star held, 3 won and a total of 10, the new total is 12. The
  // early return above keeps the gain positive.
  const int total = std::clamp(getTotalStars() + stars - old, 0, kMaxTotalStars);
  return engine::Preferences::write(
      {engine::PreferenceChange::set(levelStarsKey(levelGroupName, level_id), stars),
       engine::PreferenceChange::set(kTotalKey, total)});
}

std::string PlayerModel::getSensetivity() const {
  return engine::Preferences::getString(kSensitivityKey, "");
}

void PlayerModel::setSensetivity(std::string_view type) {
  engine::Preferences::setString(kSensitivityKey, type);
}

}  // namespace velmorine
