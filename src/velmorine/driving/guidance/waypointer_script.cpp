/*
 * Turns the pointer so that it shows the way from the car to the goal as the race camera sees it.
 * Both positions and the camera rotation come from the scene's RaceSession, where the human
 * player's script writes the car's part each frame. The mission type is asked for again on each
 * update, and outside checkpoint missions nothing moves.
 */
#include "velmorine/driving/guidance/waypointer_script.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

bool WaypointerScript::isCheckpointMission() {
  return GameManager::instance().getCurrentLevel().gameType == "checkpoints";
}

void WaypointerScript::start() {
  arrow = transform().childCount() > 0 ? &transform().child(0)->gameObject() : nullptr;
  if (!isCheckpointMission())
    if (engine::GameObject* a = arrow.get()) a->setActive(false);
}

void WaypointerScript::update() {
  if (!isCheckpointMission()) return;
  engine::GameObject* a = arrow.get();
  if (engine::Time::timeScale() == 0) {
    if (a && a->activeSelf()) a->setActive(false);
    return;
  }
  if (a && !a->activeSelf()) a->setActive(true);

  // Subtracting the camera's pitch and yaw makes the heading relative to the view: goal yaw 90
  // with camera yaw 30 gives 60.
  const RaceSession& race = RaceSession::of(*this);
  const engine::Vec3 d = race.goalPosition - race.car.position;
  const engine::Quat look = engine::Quat::lookRotation(d, engine::Vec3::up());
  const engine::Vec3 c = race.car.cameraRotation.eulerAngles();
  const engine::Vec3 e = look.eulerAngles();
  const engine::Quat target = engine::Quat::euler(e.x - c.x, e.y - c.y, e.z);
  transform().setRotation(engine::nlerp(transform().rotation(), target, 0.5f));
}

void WaypointerScript::registerType() {
  engine::ComponentRegistry::add<WaypointerScript>("WaypointerScript");
}

}  // namespace velmorine
