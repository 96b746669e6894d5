#pragma once
// The start of a race, counted down on the display: "3", "2", "1" in equal thirds of the wait
// before the player's car is placed (the spawning sequence's own timing, which this only shows),
// then "GO!" for a moment once the car is out. An online race shows "GO!" when the challenge
// starts. Writes the text on its own object only when it changes.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class TextMesh;
}

namespace velmorine {

class StartCountdown : public engine::Component {
 public:
  static constexpr float kGoSeconds = 0.8f;

  // The text `sinceStart` seconds of game time into the race, for a car placed after `wait`;
  // `sinceGo` is the time since the car came out (the challenge started), negative before.
  static std::string textAt(float sinceStart, float wait, float sinceGo);

  void start() override;
  void update() override;

 private:
  engine::Ref<engine::TextMesh> text_;
  std::string shown_;
  float goAt_ = -1;
};

}  // namespace velmorine
