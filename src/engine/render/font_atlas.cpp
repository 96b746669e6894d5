/*
 * Bakes a TrueType font into one texture and lays out text as textured quads. FontAtlas::get loads
 * a shared atlas through fromFile on the first call and returns the same result afterwards.
 * buildText splits the text into lines, decodes each with decodeUtf8, and turns glyph rectangles
 * from atlas pixels into world units and texture coordinates. lineWidth uses the same decoding and
 * advances, so measured and drawn widths agree.
 */
#include "engine/render/font_atlas.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
constexpr int kFirst = 32, kCount = 224;  // U+0020 .. U+00FF
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}  // namespace

// Reads one sequence at a time, taking its length from the lead byte.
std::vector<std::uint32_t> decodeUtf8(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A byte that cannot start a sequence, or one cut off by the end of the text, gives one U+FFFD
    // and the scan moves on by a single byte.
    if (len == 0 || i + std::size_t(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte. C3 A9 has length 2: C3 & 1F = 3, then 3 <<
    // 6 | 29 (hex) = E9, the letter é.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + std::size_t(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a bad sequence only the lead byte is skipped, so a valid character right behind it is
    // still decoded.
    i += ok ? std::size_t(len) : 1;
  }
  return out;
}

std::unique_ptr<FontAtlas> FontAtlas::fromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  // The font info points into ttf rather than copying it, so ttf has to stay alive and unchanged
  // until the metrics have been read.
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    return nullptr;
  auto atlas = std::make_unique<FontAtlas>();
  atlas->width_ = 1024;
  atlas->height_ = 512;
  std::vector<unsigned char> alpha(std::size_t(atlas->width_) * std::size_t(atlas->height_));
  std::vector<stbtt_bakedchar> baked(kCount);
  int rows = stbtt_BakeFontBitmap(ttf.data(), 0, atlas->pixelHeight_, alpha.data(), atlas->width_,
                                  atlas->height_, kFirst, kCount, baked.data());
  if (rows == 0) return nullptr;
  // Font metrics come in the font's own units; this factor turns them into pixels of the baked
  // size.
  float scale = stbtt_ScaleForPixelHeight(&info, atlas->pixelHeight_);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  atlas->ascent_ = float(asc) * scale;
  atlas->descent_ = float(desc) * scale;
  for (const auto& b : baked)
    atlas->glyphs_.push_back(
        {float(b.x0), float(b.y0), float(b.x1), float(b.y1), b.xoff, b.yoff, b.xadvance});
  std::vector<std::uint8_t> rgba(alpha.size() * 4);
  for (std::size_t i = 0; i < alpha.size(); ++i) {
    // White everywhere with the coverage in alpha, so the vertex colour alone tints the text.
    rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
    rgba[i * 4 + 3] = alpha[i];
  }
  atlas->texture_ =
      Texture::create("__font_atlas:" + path, atlas->width_, atlas->height_, std::move(rgba));
  if (atlas->texture_) atlas->texture_->setAnisotropic(false);
  return atlas;
}

const FontAtlas* FontAtlas::get() {
  static std::unique_ptr<FontAtlas> atlas;
  static bool tried = false;
  if (!tried) {
    // Set before loading, so a failure is remembered too: later calls return null without reading
    // the disk or logging again.
    tried = true;
    std::string own = (DataPaths::assetsDir() / "fonts" / "DejaVuSans.ttf").string();
    atlas = fromFile(own);
    if (!atlas) atlas = fromFile(kSystemFont);
    if (!atlas)
      log::error(std::string("No font for 3D text: install fonts-dejavu-core (") + kSystemFont +
                 ")");
  }
  return atlas.get();
}

const FontAtlas::Glyph& FontAtlas::glyph(std::uint32_t cp) const {
  // Keeps the index inside the table. U+FFFD from malformed text also ends up here and draws as
  // '?', entry 63 - 32 = 31.
  if (cp < std::uint32_t(kFirst) || cp >= std::uint32_t(kFirst + kCount)) cp = '?';
  return glyphs_[cp - kFirst];
}

float FontAtlas::lineWidth(std::string_view line) const {
  float w = 0;
  for (auto cp : decodeUtf8(line)) w += glyph(cp).advance;
  return w;
}

// Appends to whatever the mesh already holds, without clearing it.
void FontAtlas::buildText(Mesh& mesh, std::string_view text, float lineHeight, TextAnchor anchor,
                          Color color) const {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    std::size_t nl = text.find('\n', start);
    // Empty text still gives one empty line, and a trailing newline adds one, which counts towards
    // the block height.
    lines.push_back(
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // With 48 baked pixels, a line height of 1.2 gives 0.025 units per pixel.
  float s = lineHeight / pixelHeight_;  // world units per atlas pixel
  // Relies on the enumerators being in rows of three, left to right and top to bottom.
  int col = int(anchor) % 3, row = int(anchor) / 3;
  float blockH = float(lines.size()) * lineHeight;
  // Top of the block relative to the origin, by the vertical anchor.
  float top = row == 0 ? 0 : row == 1 ? blockH * 0.5f : blockH;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    float w = lineWidth(lines[li]) * s;
    float x = col == 0 ? 0 : col == 1 ? -w * 0.5f : -w;
    // Two lines of height 1 anchored in the middle have top = 1, so the second line starts at 0
    // and its baseline lies one ascent below that.
    float baseline = top - float(li) * lineHeight - ascent_ * s;
    for (auto cp : decodeUtf8(lines[li])) {
      const Glyph& g = glyph(cp);
      // A space has an empty rectangle: it adds no quad but still advances x.
      if (g.x1 > g.x0) {
        float qx0 = x + g.xoff * s, qx1 = qx0 + (g.x1 - g.x0) * s;
        float qy0 = baseline - g.yoff * s, qy1 = qy0 - (g.y1 - g.y0) * s;  // atlas y grows down
        float u0 = g.x0 / float(width_), u1 = g.x1 / float(width_);
        // Textures are stored with the image top at v = 1.
        float v0 = 1 - g.y0 / float(height_), v1 = 1 - g.y1 / float(height_);
        // Indices are absolute, so they start after the vertices already in the mesh.
        auto base = std::uint32_t(mesh.vertices.size());
        Vec3 n{0, 0, -1};
        mesh.vertices.push_back({{qx0, qy0, 0}, n, {u0, v0}, color});
        mesh.vertices.push_back({{qx1, qy0, 0}, n, {u1, v0}, color});
        mesh.vertices.push_back({{qx1, qy1, 0}, n, {u1, v1}, color});
        mesh.vertices.push_back({{qx0, qy1, 0}, n, {u0, v1}, color});
        mesh.addTriangle(base, base + 1, base + 2);
        mesh.addTriangle(base, base + 2, base + 3);
      }
      x += g.advance * s;
    }
  }
  mesh.changed();
}

}  // namespace engine
