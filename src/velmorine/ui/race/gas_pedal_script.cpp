#include "velmorine/ui/race/gas_pedal_script.hpp"

#include "engine/core/transform.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

void GasPedalScript::start() { scale = transform().localScale(); }

void GasPedalScript::update() {
  transform().setLocalScale(InputManager::forward == 1 ? scale * 0.8f : scale);
}

}  // namespace velmorine
