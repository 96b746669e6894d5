#pragma once
// GL copies of Textures, shared by the mesh renderer and the GUI: uploaded on first use and when
// the pixels change (rows bottom-up, so v = 1 is the top of the image), mipmapped, with the
// anisotropic filtering that RenderSettings asks for. Needs a current GL context.
#include <cstdint>

#include "engine/gui/texture.hpp"

namespace engine {

class GlTextureCache {
 public:
  // Call once a context exists: finds the anisotropy extension and its limit.
  static void init();
  // The GL texture for `t` (0 when it has no pixels), with filtering brought up to date.
  static std::uint32_t get(const Texture* t);
  // Deletes every GL texture (before the context goes away).
  static void shutdown();
};

}  // namespace engine
