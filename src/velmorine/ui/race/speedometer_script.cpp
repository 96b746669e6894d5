/*
 * Switches on one of four gauge objects at start, then hands every gauge the same screen rectangle
 * each frame. The rectangle comes from this object's world position and scale, projected through
 * the camera that draws it. That happens in lateUpdate, so moves made in this frame's update calls
 * are already included.
 */
#include "velmorine/ui/race/speedometer_script.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"
#include "velmorine/gauge/speedometer_ui.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

void SpeedometerScript::start() {
  // The gauge starts from rest, whatever was shown before this race's car is out.
  CarReadout& shown = GameManager::instance().session().car;
  shown.speed = 0;
  shown.motorRpm = 0;
  shown.gear = 0;
  const std::string name = Registry::getSelectedVehicle();
  const Vehicle* car = Vehicles::instance().getByName(name);
  const int style = car ? car->speedometer : 0;
  if (!car)
    engine::log::warning("SpeedometerScript: unknown car \"" + name + "\"; gauge 2 is shown");
  // Keeps index - 1 within the four entries below; an unknown car's 0 ends up at gauge 2 here too.
  const int index = (style == 1 || style == 3 || style == 4) ? style : 2;
  engine::Ref<engine::GameObject>* gauges[] = {&speedometer1, &speedometer2, &speedometer3,
                                               &speedometer4};
  if (engine::GameObject* gauge = gauges[index - 1]->get())
    gauge->setActive(true);
  else
    engine::log::warning("SpeedometerScript: speedometer" + std::to_string(index) + " is not set");
}

engine::Rect SpeedometerScript::screenArea() const {
  // The negated test also turns away a NaN size, which a plain <= 0 check would let through.
  if (!(area.x > 0 && area.y > 0)) return {};
  const engine::Camera* camera = engine::Camera::drawing(gameObject());
  if (!camera) return {};
  const engine::Vec3 centre = transform().position();
  const engine::Vec3 scale = transform().lossyScale();
  // Half the size in world units along x and y; the object's rotation plays no part.
  const engine::Vec3 half{0.5f * area.x * scale.x, 0.5f * area.y * scale.y, 0};
  const engine::Vec3 a = camera->worldToScreenPoint(centre - half);
  const engine::Vec3 b = camera->worldToScreenPoint(centre + half);
  const float screenHeight = float(engine::Engine::instance().screenHeight());
  // Projected y grows upward but the rectangle's origin is at the top: with a height of 720 and
  // corner ys of 100 and 200, top is 520.
  const float left = std::min(a.x, b.x), top = screenHeight - std::max(a.y, b.y);
  return {left, top, std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void SpeedometerScript::lateUpdate() {
  if (!(area.x > 0 && area.y > 0)) return;
  const engine::Rect rect = screenArea();
  for (auto* gauge : {&speedometer1, &speedometer2, &speedometer3, &speedometer4})
    if (engine::GameObject* o = gauge->get())
      if (auto* ui = o->getComponent<SpeedometerUI>()) ui->screenArea = rect;
}

}  // namespace velmorine
