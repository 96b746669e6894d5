#pragma once
// Touches on control objects. The display's controls are scene objects with colliders; a finger
// acts on the object its ray hits through the camera that draws it. Keys, gamepad buttons,
// scripts and the autopilot press a control by name: ControlTouches puts a real finger down at the
// object's screen position, so the press takes the same ray cast a finger takes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace velmorine {

// The nearest control object hit by the ray through `pixel`, among the layers `camera` draws;
// null when the ray hits nothing.
engine::GameObject* raycastControl(const engine::Camera& camera, engine::Vec2 pixel);

// Screen pixel of the active object named `name`, as the camera that draws it shows it; nothing
// when there is no such object, no camera draws it, or it is behind the camera.
std::optional<engine::Vec2> screenPositionOf(std::string_view name);

// Fingers held on control objects by name, one contact id per control.
class ControlTouches {
 public:
  // Contact ids are taken from `firstContactId` upward; keep ranges of different feeders apart.
  explicit ControlTouches(int firstContactId) : firstId_(firstContactId) {}
  ~ControlTouches() { releaseAll(); }
  ControlTouches(const ControlTouches&) = delete;
  ControlTouches& operator=(const ControlTouches&) = delete;

  // Starts holding the control (the finger goes down at the next update()).
  void hold(std::string_view control);
  // Lifts the control's finger at once (no effect when not held).
  void release(std::string_view control);
  void releaseAll();
  bool holding(std::string_view control) const;
  // Puts each held control's finger down on (or moves it to) the object's screen position. A
  // control whose object cannot be seen keeps its finger lifted until it can.
  void update();
  std::vector<std::string> held() const;

 private:
  struct Held {
    std::string control;
    int id;
    bool down = false;
  };
  int idFor(std::string_view control);
  int firstId_;
  std::vector<Held> held_;
  std::vector<std::string> ids_;  // control name of each id offset, so ids stay stable
};

}  // namespace velmorine
