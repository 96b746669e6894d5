#pragma once
// Moves its object (the marker of an option row) toward the option that is chosen now, covering
// `speed` (0..1) of the remaining way each frame; it works on frames, so it glides while the
// pause popup holds time frozen.
//   type "controlType": LRButtons -> options[0], SWheel -> options[1], Gyro -> options[2];
//   type "speedUnits":  MPH -> options[0], KMH -> options[1].
// With no choice stored (None), another type or a missing anchor the marker stays.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
}

namespace velmorine {

class OptionSelectorScript : public engine::Component {
 public:
  std::string type;
  std::vector<engine::Ref<engine::GameObject>> options;  // anchor objects
  float speed = 0.5f;

  void start() override;
  void update() override;

 private:
  int targetIndex() const;  // -1: stay
};

}  // namespace velmorine
