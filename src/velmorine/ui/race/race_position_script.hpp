#pragma once
// The player's place among the robot cars of a race mission (level type "racing"), "POS 2 / 4",
// counted by how far along the mission's driving line each car is (the line nearest the player's
// car when it comes out). Other missions, free drives and online races show nothing. Writes the
// text on its own object only when it changes.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/driving/autopilot/route_path.hpp"

namespace engine {
class TextMesh;
}

namespace velmorine {

class RacePositionScript : public engine::Component {
 public:
  // 1 + the robots further along than the player.
  static int place(int playerProgress, const std::vector<int>& robotProgress);

  void start() override;
  void update() override;

 private:
  engine::Ref<engine::TextMesh> text_;
  bool active_ = false;
  bool pathReady_ = false;
  RoutePath path_;
  int player_ = -1;
  std::vector<int> robots_;  // the last sample index of each robot, in registration order
  std::string shown_;
};

}  // namespace velmorine
