#pragma once
// The player's stars, per level and in total, over the preference store; construction applies the
// first-run defaults. Keys: "level_stars_<car>_<id>", "total_stars", "player_first_run",
// "sensetivity". Main thread only.
#include <string>
#include <string_view>

#include "engine/platform/preferences.hpp"

namespace velmorine {

class PlayerModel {
 public:
  // Largest meaningful counts: three stars per level, 54 levels.
  static constexpr int kMaxLevelStars = 3;
  static constexpr int kMaxTotalStars = 162;

  // Made on first use in a run, which applies the first-run defaults; kept until the engine is
  // reset.
  static PlayerModel& instance();

  // Stars stored for that level, 0 when none. The game only writes 1..3; a stored value outside
  // 0..3 is logged and read as the nearest of 0 and 3, so it can be repaired by the next win.
  int getLevelStars(std::string_view levelGroupName, int level_id) const;
  void setLevelStars(std::string_view levelGroupName, int level_id, int starCount);
  // The stored total, 0 when none; a value outside 0..162 is logged and read clamped.
  int getTotalStars() const;
  // Stores the total, brought into 0..162.
  void setTotalStars(int starCount);

  // A win's stars: when they are more than the level holds, the level's count and the total
  // (raised by the difference, kept within 0..162) are written as one transaction, so a run
  // stopped at any moment never counts the same stars twice. The result tells once the write is
  // committed whether it was saved; nothing is written (and the result is an empty success)
  // when the level already holds as many stars.
  engine::PendingWrite recordLevelStars(std::string_view levelGroupName, int level_id,
                                        int starCount);

  std::string getSensetivity() const;
  void setSensetivity(std::string_view type);

  static std::string levelStarsKey(std::string_view levelGroupName, int level_id);

 private:
  PlayerModel();
};

}  // namespace velmorine
