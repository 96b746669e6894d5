#pragma once
// The start points of the online race: the direct children of this object tagged "StartPosition"
// in child order (the room's creator starts at the first, the joiner at the second), noted in
// the race session (RaceSession::racerStartPositions) when the object wakes. Outside an online
// race the whole object is removed.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace velmorine {

class RaceSession;

class OnlinePositionsManager : public engine::Component {
 public:
  // Element 0 on the room's master client, element 1 on the other player; null (logged) when
  // that start point is missing or gone. Without an online match (GameManager::onlineMatch)
  // there is no room and no other player: this program takes element 0.
  static engine::Transform* getPosition(const RaceSession& race);

  void awake() override;
};

}  // namespace velmorine
