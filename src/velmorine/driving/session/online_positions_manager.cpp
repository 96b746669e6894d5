/*
 * Collects the start points of an online race and picks the one for this player. awake fills the
 * session's racerStartPositions and getPosition reads them by index, so a position can be had only
 * after this object has woken.
 */
#include "velmorine/driving/session/online_positions_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

engine::Transform* OnlinePositionsManager::getPosition(const RaceSession& race) {
  const OnlineMatchLink* match = GameManager::instance().onlineMatch;
  const bool master = match ? match->isMasterClient() : true;
  const std::size_t index = master ? 0 : 1;
  const auto& racerStartPositions = race.racerStartPositions;
  // Covers both a list that is too short and an entry whose object is gone; with a single start
  // point, index 1 gives null and the error below.
  engine::GameObject* start =
      index < racerStartPositions.size() ? racerStartPositions[index].get() : nullptr;
  if (!start) {
    engine::log::error("OnlinePositionsManager: no start point " + std::to_string(index) +
                       " (the online scene needs two children tagged \"StartPosition\")");
    return nullptr;
  }
  return &start->transform();
}

void OnlinePositionsManager::awake() {
  if (GameManager::instance().gameType != GameManager::GameType::ONLINE) {
    engine::GameObject::destroy(&gameObject());
    return;
  }
  auto& racerStartPositions = RaceSession::of(*this).racerStartPositions;
  // Entries left from before would shift the indices and give a player the wrong start.
  racerStartPositions.clear();
  for (engine::Transform* child : transform().children()) {
    engine::GameObject& object = child->gameObject();
    // Tagged children are noted but not activated; the others are switched on. Children start,
    // fence, start give two entries and an active fence.
    if (object.compareTag("StartPosition"))
      racerStartPositions.push_back(&object);
    else
      object.setActive(true);
  }
}

}  // namespace velmorine
