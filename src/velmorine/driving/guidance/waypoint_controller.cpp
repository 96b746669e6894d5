/*
 * Keeps a route of waypoint objects and moves its target along as the player's car enters them.
 * start finds or creates the waypoints and picks the first target. From then on a Waypoint's
 * trigger sends "ChangeTarget" to its parent object, onMessage passes it to ChangeTarget, and
 * update turns the arrow to the new target. nextWP is the index to choose next, one ahead of the
 * current target.
 */
#include "velmorine/driving/guidance/waypoint_controller.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"

namespace velmorine {

namespace {
WaypointController::TriggerMaker triggerMaker = nullptr;
}

void WaypointController::setTriggerMaker(TriggerMaker maker) { triggerMaker = maker; }

void WaypointController::start() {
  if (AutoFindArrow) {
    engine::GameObject* found = engine::GameObject::find("Waypoint Arrow");
    // Replaces the reference from the scene data even when nothing was found; update then has no
    // arrow to turn.
    WaypointArrow = found;
    if (found)
      found->setActive(true);
    else
      engine::log::error("WaypointController on " + gameObject().name() +
                         ": no object named \"Waypoint Arrow\"");
  }
  nextWP = 0;
  // The list has to be filled first, since ChangeTarget indexes it with values below
  // TotalWaypoints.
  CalculateWaypoints();
  ChangeTarget();
}

void WaypointController::CalculateWaypoints() {
  const int total = std::max(TotalWaypoints, 0);
  // The list takes the length of the route: surplus references from the scene data are dropped,
  // and added ones start empty and are filled below.
  Waypoints.resize(total);
  for (int i = 0; i < total; ++i) {
    newWaypointName = "Waypoint " + std::to_string(i + 1);
    // A reference set in the scene data wins over a child found by name. Names count from 1, so
    // index 0 looks for "Waypoint 1"; of several children with that name the last is taken.
    if (!Waypoints[i].get()) {
      for (engine::Transform* child : transform().children())
        if (child->gameObject().name() == newWaypointName && !child->gameObject().isDestroyed())
          Waypoints[i] = &child->gameObject();
    }
    if (!Waypoints[i].get()) {
      engine::GameObject* created = engine::GameObject::create(newWaypointName);
      newWaypoint = created;
      created->addComponent<Waypoint>();
      if (triggerMaker) triggerMaker(*created);
      created->transform().setParent(&transform(), true);
      Waypoints[i] = created;
      engine::log::info("Waypoint Controller created a new Waypoint: " + newWaypointName);
    }
  }
}

void WaypointController::ChangeTarget() {
  // With TotalWaypoints 3, the call from start picks index 0 and the next two pick 1 and 2,
  // leaving nextWP at 3. The fourth call finds k equal to 3 and destroys the arrow and this
  // object. A total of 0 takes that branch on the call from start.
  const int k = nextWP;
  if (k < TotalWaypoints) {
    CurrentWaypoint = Waypoints[k].get();
    nextWP = k + 1;
  } else if (k == TotalWaypoints) {
    if (engine::GameObject* arrow = WaypointArrow.get()) engine::GameObject::destroy(arrow);
    engine::GameObject::destroy(&gameObject());
  }
}

bool WaypointController::onMessage(std::string_view name) {
  if (name != "ChangeTarget") return false;
  ChangeTarget();
  return true;
}

void WaypointController::update() {
  engine::GameObject* arrow = WaypointArrow.get();
  engine::GameObject* target = CurrentWaypoint.get();
  if (arrow && target)
    arrow->transform().lookAt(target->transform().position(), engine::Vec3::up());
}

void WaypointController::registerType() {
  engine::ComponentRegistry::add<WaypointController>(
      "WaypointController", [](WaypointController& c, engine::FieldReader& f) {
        f.field("WaypointArrow", c.WaypointArrow);
        f.field("AutoFindArrow", c.AutoFindArrow);
        f.field("TotalWaypoints", c.TotalWaypoints);
        f.field("Waypoints", c.Waypoints);
        if (c.TotalWaypoints < 0) f.fail("field \"TotalWaypoints\" must not be negative");
      });
}

void Waypoint::start() {
  // The controller is expected on the direct parent, which is where CalculateWaypoints puts the
  // waypoints it creates.
  engine::Transform* parent = transform().parent();
  controller = parent ? &parent->gameObject() : nullptr;
}

void Waypoint::onTriggerEnter(const engine::TriggerEnter& other) {
  if (!other.object || !other.object->compareTag("Player")) return;
  if (engine::GameObject* c = controller.get())
    c->sendMessage("ChangeTarget");
  else
    engine::log::error("Waypoint " + gameObject().name() +
                       " has no controller to receive ChangeTarget");
}

void Waypoint::registerType() { engine::ComponentRegistry::add<Waypoint>("Waypoint"); }

}  // namespace velmorine
