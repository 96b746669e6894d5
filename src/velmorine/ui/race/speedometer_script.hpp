#pragma once
// Picks the speed gauge for the selected car when first active: the car's `speedometer` number 1,
// 3 or 4 activates that gauge, any other number gauge 2. All four are inactive as authored. The
// gauge starts from rest: the speed, engine speed and gear it shows are set to 0 first.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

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

  void start() override;
};

}  // namespace velmorine
