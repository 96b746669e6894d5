#pragma once
// The gas pedal's press feedback: while the gas is down (the player's gas at 1) the pedal
// shows at 0.8 of its authored local scale, otherwise at the authored scale; the change is
// immediate.
#include "velmorine/ui/race/pedal_script.hpp"

namespace velmorine {

class GasPedalScript : public PedalScript {
 public:
  void update() override;
};

}  // namespace velmorine
