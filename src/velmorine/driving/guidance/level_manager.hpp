#pragma once
// Mission content of a race scene: one object per level id (named by the id, carrying a
// MissionObject marker) under a LevelManager. At creation the manager keeps only the current
// level's mission object active, so only that mission's track, triggers and robots take part.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

// Marks a mission object; its id is its object's name read as a whole number.
class MissionObject : public engine::Component {
 public:
  // The name read as a whole number; -1 when it is not one.
  static int idFromName(const std::string& name);
};

class LevelManager : public engine::Component {
 public:
  void awake() override;
  static void registerTypes();
};

// Content that exists only in online races (the online track under its OnlinePositionsManager):
// authored inactive, activated at creation when the game type is ONLINE. Offline the content is
// never woken, so nothing of it takes part. Scene data field: "content" (object reference).
class OnlineContent : public engine::Component {
 public:
  engine::Ref<engine::GameObject> content;
  void awake() override;
};

// Content of the free drives only (the scene's free-drive loop): authored inactive, activated at
// creation when the game type is SPORT or CITY, so a mission's track never meets it. Scene data
// field: "content" (object reference).
class FreeDriveContent : public engine::Component {
 public:
  engine::Ref<engine::GameObject> content;
  void awake() override;
};

}  // namespace velmorine
