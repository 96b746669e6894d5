#pragma once
// A baked bitmap font for 3D text: DejaVu Sans (assets/fonts/DejaVuSans.ttf, else the system copy
// from fonts-dejavu-core) rasterised once with stb_truetype into an alpha atlas covering Latin-1.
// Characters outside the atlas draw as '?'.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/gui_skin.hpp"
#include "engine/gui/texture.hpp"
#include "engine/render/mesh.hpp"

namespace engine {

class FontAtlas {
 public:
  // The shared atlas, or null (logged once) when no font file can be read.
  static const FontAtlas* get();
  // Builds an atlas from a TrueType file; null when it cannot be read or baked.
  static std::unique_ptr<FontAtlas> fromFile(const std::string& path);

  // The atlas as a texture (white with the glyph coverage in alpha).
  const Texture* texture() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Appends the text as quads in the x-y plane (y up), lines `lineHeight` world units apart,
  // placed by `anchor` around the origin; facing -z like Mesh::quad. Lines split at '\n'.
  void buildText(Mesh& mesh, std::string_view utf8, float lineHeight, TextAnchor anchor,
                 Color color) const;
  // Width of one line in pixels of the baked size.
  float lineWidth(std::string_view utf8Line) const;
  float bakedPixelHeight() const { return pixelHeight_; }

  struct Glyph {
    float x0, y0, x1, y1;  // atlas pixels
    float xoff, yoff, advance;
  };

 private:
  const Glyph& glyph(std::uint32_t codepoint) const;
  std::vector<Glyph> glyphs_;  // codepoints 32..255
  const Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  float pixelHeight_ = 48;
  float ascent_ = 0, descent_ = 0;
};

// Decodes UTF-8 into code points (malformed bytes become U+FFFD).
std::vector<std::uint32_t> decodeUtf8(std::string_view s);

}  // namespace engine
