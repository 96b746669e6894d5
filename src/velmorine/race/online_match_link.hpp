#pragma once
// What the race scene needs of the online match: its start, remote calls to the other player,
// networked creation of a car, leaving, and which seat this program holds. The online module's
// OnlineMatch implements it and installs itself in GameManager (onlineMatch) while it is the
// game's match; without one an online race logs that online play is unavailable.
#include <string_view>

#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class OnlineMatchLink {
 public:
  virtual ~OnlineMatchLink() = default;

  // Run when an online race scene becomes active (nickname, score, connection).
  virtual void onlineStart() = 0;
  // A remote call by name ("winGame", "looseGame", "challengeStarted") to the other players.
  virtual void remoteCall(std::string_view name) = 0;
  // Networked creation of a car from a template, so the other program creates its copy.
  virtual engine::GameObject* instantiateCar(std::string_view templatePath, engine::Vec3 position,
                                             engine::Quat rotation, int group) = 0;
  // Leaves the room and the service.
  virtual void exitingGame() = 0;
  // This program created the room (it takes the first start point).
  virtual bool isMasterClient() const = 0;
};

}  // namespace velmorine
