#pragma once
// The checkpoint pointer of the race display. In checkpoint missions its arrow (the first child)
// turns toward goalPosition of GameManager as seen from the car, relative to the camera's view,
// halving the remaining angle every frame; it is hidden while time is frozen and in every other
// kind of mission.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class WaypointerScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> arrow;

  void start() override;
  void update() override;

  static void registerType();

 private:
  static bool isCheckpointMission();
};

}  // namespace velmorine
