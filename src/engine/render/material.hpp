#pragma once
// How a surface looks: colour (multiplied with the texture and the vertex colours), an optional
// texture by name, transparency (alpha-blended, drawn after opaque surfaces, back to front) and
// whether lighting and fog apply.
#include <string>

#include "engine/gui/texture.hpp"
#include "engine/math/vec.hpp"

namespace engine {

struct Material {
  Color color = Color::white();
  const Texture* texture = nullptr;
  bool transparent = false;
  bool unlit = false;
  Vec2 tiling{1, 1};  // texture repeats across the surface

  // Loads assets/textures/NAME.png (empty name clears the texture).
  void setTexture(const std::string& name) {
    texture = name.empty() ? nullptr : Texture::load(name);
  }
  std::string textureName() const { return texture ? texture->name() : std::string(); }
};

}  // namespace engine
