#pragma once
// The stars of a won race, inside the win popup. The object's children are three star groups
// (child 0 for one star, 1 for two, 2 for three), each holding its star images in order, all
// inactive as authored. When the popup opens after a win, the group for the stars the game mode
// awards is shown; then one image appears every 28 frames with the button click sound. Frames are
// counted, not game time, so the reveal runs while the result popup holds time frozen. Once per
// race; nothing happens after a loss.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class StarsManager : public engine::Component {
 public:
  static constexpr int kRevealFrames = 28;

  int currentStar = 0;                         // stars revealed so far
  engine::Ref<engine::GameObject> starHolder;  // the group for the stars earned
  int frameCounter = 0;

  void start() override;
  void update() override;

 private:
  static int earnedStars();  // 0 unless the race is won
};

}  // namespace velmorine
