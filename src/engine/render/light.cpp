/*
 * Tracks enabled lights and skyboxes in per-type lists and picks the ones in effect. onEnable()
 * and onDisable() maintain the lists, the lookups still check isActiveAndEnabled(), and enabling a
 * Skybox also pushes its fog and ambient values into RenderSettings.
 */
#include "engine/render/light.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/component_list.hpp"
#include "engine/render/render_settings.hpp"

namespace engine {

// Repeats the removal from onDisable() so that no pointer to a destroyed light stays in the list.
Light::~Light() { ComponentList<Light>::remove(this); }
void Light::onEnable() { ComponentList<Light>::add(this); }
void Light::onDisable() { ComponentList<Light>::remove(this); }

Light* Light::main() {
  for (Light* l : ComponentList<Light>::all())
    if (l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
  return nullptr;
}

std::vector<Light*> Light::allLights() {
  std::vector<Light*> out;
  for (Light* l : ComponentList<Light>::all())
    if (l->isActiveAndEnabled()) out.push_back(l);
  return out;
}

Vec3 Light::direction() const { return transform().forward(); }

Skybox::~Skybox() { ComponentList<Skybox>::remove(this); }

void Skybox::onEnable() {
  ComponentList<Skybox>::add(this);
  apply();
}

void Skybox::onDisable() { ComponentList<Skybox>::remove(this); }

// Searches from the back, so the active skybox latest in the list wins.
Skybox* Skybox::current() {
  const auto& all = ComponentList<Skybox>::all();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if ((*it)->isActiveAndEnabled()) return *it;
  return nullptr;
}

// With fog off the mode is set to Off, but with setAmbient off the ambient light stays as it was.
// Later field changes need another call to take effect.
void Skybox::apply() const {
  RenderSettings::setFog(
      fog ? (exponentialFog ? FogMode::Exponential : FogMode::Linear) : FogMode::Off, fogColor,
      fogStart, fogEnd, fogDensity);
  if (setAmbient) RenderSettings::setAmbientLight(ambientColor);
}

}  // namespace engine
