/*
 * Keeps one GL texture per Texture pointer in a process-wide cache and refreshes it on demand.
 * init must run first, because it records the anisotropy limit and tells RenderSettings whether
 * rendering is done in software, and get relies on both. get uploads when the revision differs and
 * adjusts the filtering separately, so a settings change costs no upload.
 */
#include "engine/render/gl_texture_cache.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render_settings.hpp"

namespace engine {
namespace {

struct Entry {
  GLuint id = 0;
  // The revision of the pixels last uploaded; get compares it with the texture's own.
  std::uint32_t revision = 0;
  // The -1 matches no wanted level, so the next get sets the parameter.
  float aniso = -1;
};

struct Cache {
  std::unordered_map<const Texture*, Entry> entries;
  bool ext = false;
  float maxAniso = 1;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

void GlTextureCache::init() {
  auto& c = cache();
  c.ext = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
          epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (c.ext) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &c.maxAniso);
  RenderSettings::setAnisotropicSupported(c.ext);
  // Mesa's rasterisers that run on the CPU name themselves in the renderer string.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::string renderer = name ? name : "";
  RenderSettings::setSoftwareRenderer(renderer.find("llvmpipe") != std::string::npos ||
                                      renderer.find("softpipe") != std::string::npos ||
                                      renderer.find("Software") != std::string::npos);
}

// May leave the texture bound on the active unit, but only when something changed, so callers must
// bind the result themselves. A texture without pixels stays at id 0 and is tried again on the
// next call.
std::uint32_t GlTextureCache::get(const Texture* t) {
  if (!t) return 0;
  auto& c = cache();
  Entry& e = c.entries[t];
  if (!e.id || e.revision != t->revision()) {
    const auto& px = t->pixels();
    if (px.empty()) return 0;
    if (!e.id) glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    // Row y goes to height - 1 - y: with 4 rows, row 0 lands in row 3.
    std::vector<std::uint8_t> flipped(px.size());
    std::size_t row = std::size_t(t->width()) * 4;
    for (int y = 0; y < t->height(); ++y)
      std::copy_n(px.begin() + std::ptrdiff_t(std::size_t(y) * row), row,
                  flipped.begin() + std::ptrdiff_t(std::size_t(t->height() - 1 - y) * row));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    e.revision = t->revision();
    e.aniso = -1;
    t->rendererHandle = e.id;
  }
  if (c.ext) {
    // A software rasteriser takes every extra texel on the CPU: measured on the race HUD, 4x
    // filtering more than doubled what its textured quads cost, so it filters without.
    auto mode = RenderSettings::softwareRenderer() ? AnisotropicFiltering::Disable
                                                   : RenderSettings::anisotropicFiltering();
    // With a limit of 16, Enable gives 4 for a texture that asks for it and ForceEnable gives 16;
    // 1 means no anisotropy.
    float want =
        mode == AnisotropicFiltering::ForceEnable
            ? c.maxAniso
            : (mode == AnisotropicFiltering::Enable && t->anisotropic() ? std::min(4.0f, c.maxAniso)
                                                                        : 1.0f);
    if (want != e.aniso) {
      glBindTexture(GL_TEXTURE_2D, e.id);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, want);
      e.aniso = want;
    }
  }
  return e.id;
}

// Writes through the cached pointers, so the textures must still be alive here.
void GlTextureCache::shutdown() {
  for (auto& [t, e] : cache().entries) {
    glDeleteTextures(1, &e.id);
    t->rendererHandle = 0;
  }
  cache().entries.clear();
}

}  // namespace engine
