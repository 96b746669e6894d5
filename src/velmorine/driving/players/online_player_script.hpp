#pragma once
// The remote opponent's car of an online race: registered with GameManager, moved to the
// "Default" layer (so it trips no track trigger), and publishing its position as the guidance
// goal each physics step.
#include "velmorine/driving/players/abstract_player_script.hpp"

namespace velmorine {

class OnlinePlayerScript : public AbstractPlayerScript {
 public:
  void awake() override;
  void setup() override;
  void doFixedUpdateExtraActions() override;
};

}  // namespace velmorine
