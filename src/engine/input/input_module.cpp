/*
 * Has Input build the frame's state each time the engine calls onInput.
 */
#include "engine/input/input_module.hpp"

#include "engine/input/input.hpp"

namespace engine {

void InputModule::onInput() { Input::beginFrame(); }

}  // namespace engine
