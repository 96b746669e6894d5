#pragma once
// Feeds the gauges on its own scene object each frame with the player car's speed, engine speed
// and gear from the in-memory Registry ("show_speed", "show_motor_rpm", "show_gear"), the speed
// converted to the unit chosen in the settings.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/gauge/speedometer_ui.hpp"

namespace velmorine {

// The three gauge roles, chosen by ControlName: "Speedo" or "Speed" is the speed gauge, "RPM"
// the engine-speed gauge, and any other name (the empty one too) the "turbo" gauge. When two
// gauges share a role, the later one in component order wins.
struct SpeedometerSlots {
  engine::Ref<SpeedometerUI> speed;
  engine::Ref<SpeedometerUI> turbo;
  engine::Ref<SpeedometerUI> rpm;
};
SpeedometerSlots assignSpeedometerSlots(const std::vector<SpeedometerUI*>& gauges);

class SpeedometerControl : public engine::Component {
 public:
  std::vector<engine::Ref<SpeedometerUI>> SpeedometerIUs;  // every gauge on this object
  engine::Ref<SpeedometerUI> oSpeedoForSpeed;
  engine::Ref<SpeedometerUI> oSpeedoForTurbo;
  engine::Ref<SpeedometerUI> oSpeedoForRPM;
  float speedMultiplier = 0;

  // Collects the gauges once; gauges added later are not picked up.
  void start() override;
  // Copies the latest values into the gauges whose slots are filled.
  void update() override;

  // From the stored speed value to the displayed unit: 4.68 for KMH, 2.9081 otherwise.
  static float speedMultiplierFor(GameSettings::speedUnits units);
};

}  // namespace velmorine
