#pragma once
// A security point along a lap track: proves the lap was driven. It reports "securitypoint" when
// the player's car passes and it has not yet reported for the laps counted so far: once before
// the first lap, then once per counted lap (a point skipped for some laps catches up one report
// per pass).
#include "engine/core/component.hpp"

namespace velmorine {

class SecurityPointScript : public engine::Component {
 public:
  int currentLap = -1;  // the lap up to which this point has reported

  void onTriggerEnter(const engine::TriggerEnter& enter) override;
};

}  // namespace velmorine
