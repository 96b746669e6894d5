#pragma once
// Picks the speed gauge for the selected car when first active: the car's `speedometer` number 1,
// 3 or 4 activates that gauge, any other number gauge 2. All four are inactive as authored. The
// gauge starts from rest: the speed, engine speed and gear it shows are set to 0 first.
//
// With `area` set (width and height in display units, centred on this object) the gauges are laid
// out in that part of the screen, as the display camera shows it, every frame: the display's
// layout moves and shrinks it with the window, clear of the car and the controls.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/gui/gui.hpp"
#include "engine/math/vec.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class SpeedometerScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> speedometer1;
  engine::Ref<engine::GameObject> speedometer2;
  engine::Ref<engine::GameObject> speedometer3;
  engine::Ref<engine::GameObject> speedometer4;
  engine::Vec2 area{};

  // The area's screen rectangle (GUI pixels, top-left origin); empty without an area or a camera
  // that draws this object's layer.
  engine::Rect screenArea() const;

  void start() override;
  void lateUpdate() override;
};

}  // namespace velmorine
