#pragma once
// Turns a finished tap into a click on the touched object's UIElement: only the first touch, only
// in the frame its finger lifts, through a ray cast from the main camera.
#include "engine/math/vec.hpp"
#include "velmorine/ui/menu/ui_element.hpp"

namespace velmorine {

class MenuInputManager : public engine::Component {
 public:
  bool disableEvents = false;  // true blocks every menu tap (the loading page sets it)

  void update() override;

  // The object under a screen point, as seen by the main camera (null when none).
  static engine::GameObject* objectAt(engine::Vec2 screenPoint);

 private:
  bool touchBelongsToAd_ = false;  // the first touch began on an ad or the options page
};

}  // namespace velmorine
