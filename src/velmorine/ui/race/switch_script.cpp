/*
 * Remembers the material's colour in start() and sets the colour anew in update() from the assist
 * state, so a toggle follows its control both ways.
 */
#include "velmorine/ui/race/switch_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/driving/input/input_manager.hpp"

namespace velmorine {

engine::Material* SwitchScript::mainMaterial() {
  engine::MeshRenderer* r = renderer_.get();
  return r ? &r->material() : nullptr;
}

void SwitchScript::start() {
  renderer_ = gameObject().getComponent<engine::MeshRenderer>();
  // Must be read before the first update(), which may already overwrite the material with the off
  // colour.
  if (engine::Material* m = mainMaterial())
    startColor = m->color;
  else
    engine::log::warning("SwitchScript: no MeshRenderer on \"" + gameObject().name() + "\"");
}

bool SwitchScript::assistOff() {
  const InputManager* input = InputManager::linked(input_);
  // Without a linked input manager the assist counts as on, so the authored colour is shown.
  if (!input) return false;
  const DriverControls& c = input->controls;
  const std::string& name = gameObject().name();
  return (name == "TC" && !c.tc) || (name == "ABS" && !c.abs) || (name == "ESP" && !c.esp);
}

void SwitchScript::update() {
  if (engine::Material* m = mainMaterial()) m->color = assistOff() ? kOffColor : startColor;
}

}  // namespace velmorine
