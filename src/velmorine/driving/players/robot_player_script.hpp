#pragma once
// A robot opponent authored in a race scene: registered with GameManager and tuned like the
// player's car. Its driving comes from other components on the robot car.
#include "velmorine/driving/players/abstract_player_script.hpp"

namespace velmorine {

class RobotPlayerScript : public AbstractPlayerScript {
 public:
  void setup() override;
};

}  // namespace velmorine
