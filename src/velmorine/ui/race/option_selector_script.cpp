/*
 * Maps the stored setting to an anchor index and eases the marker toward that anchor's world
 * position. The setting is read anew each frame, so a change made during the glide just redirects
 * it.
 */
#include "velmorine/ui/race/option_selector_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "velmorine/catalogue/game_settings.hpp"

namespace velmorine {

void OptionSelectorScript::start() { update(); }

int OptionSelectorScript::targetIndex() const {
  if (type == "controlType") {
    switch (GameSettings::getControlType()) {
      case GameSettings::controlType::LRButtons: return 0;
      case GameSettings::controlType::SWheel: return 1;
      case GameSettings::controlType::Gyro: return 2;
      default: return -1;
    }
  }
  if (type == "speedUnits") {
    switch (GameSettings::getSpeedUnits()) {
      case GameSettings::speedUnits::MPH: return 0;
      case GameSettings::speedUnits::KMH: return 1;
      default: return -1;
    }
  }
  return -1;
}

void OptionSelectorScript::update() {
  const int index = targetIndex();
  if (index < 0 || index >= int(options.size())) return;
  engine::GameObject* anchor = options[std::size_t(index)].get();
  if (!anchor) return;
  const engine::Vec3 from = transform().position();
  // At speed 0.5 a marker 8 units away is 4, 2, then 1 unit away after three frames; the clamp
  // prevents overshooting.
  transform().setPosition(
      engine::lerp(from, anchor->transform().position(), engine::clamp01(speed)));
}

}  // namespace velmorine
