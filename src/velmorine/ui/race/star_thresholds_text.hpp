#pragma once
// The star thresholds of the current mission ("3 STARS 0:42.0 LEFT   2 STARS ..."), written into
// the 3D text of its object each time the object becomes active: on the menu's loading page and
// in the pause popup. Empty for free drives, online races and missions without pace.
#include "engine/core/component.hpp"

namespace velmorine {

class StarThresholdsText : public engine::Component {
 public:
  void onEnable() override;
};

}  // namespace velmorine
