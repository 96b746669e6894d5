#pragma once
// Water: any collider that enters it (no layer test) wrecks the race 1.5 s later. Several entries
// schedule several calls; only the first can end the race.
#include "engine/core/component.hpp"

namespace velmorine {

class WaterScript : public engine::Component {
 public:
  static constexpr float kCrashDelay = 1.5f;

  void waterCrash();
  void onTriggerEnter(const engine::TriggerEnter& enter) override;
};

}  // namespace velmorine
