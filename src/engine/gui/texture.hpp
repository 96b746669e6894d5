#pragma once
// Images by name: assets/textures/NAME.png. The size is read from the PNG header, so it is known
// in headless runs too; the pixels are decoded only when a renderer asks for them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture {
 public:
  // The texture assets/textures/NAME.png (NAME may contain '/'), cached for the process.
  // A missing or unreadable file logs "Texture not found: NAME" once and returns nullptr.
  static const Texture* load(std::string_view name);
  // A texture made from RGBA8 pixels (row 0 at the top), owned by the cache under `name`;
  // replaces an earlier one of the same name. Returns nullptr when the size does not match.
  static const Texture* create(std::string name, int width, int height,
                               std::vector<std::uint8_t> rgba);
  // Forgets every cached texture (tests). Pointers handed out before become invalid.
  static void clearCache();

  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // RGBA8 pixels, decoded on first use; empty when decoding fails (logged once).
  const std::vector<std::uint8_t>& pixels() const;
  // Whether this texture asks for anisotropic filtering (honoured in the per-texture mode).
  bool anisotropic() const { return anisotropic_; }
  void setAnisotropic(bool on) const { anisotropic_ = on; }

  // Renderer-owned handle (an OpenGL texture name); 0 until a renderer uploads it.
  mutable std::uint32_t rendererHandle = 0;
  // Bumped when the pixels change so renderers re-upload.
  std::uint32_t revision() const { return revision_; }

  // Reads width and height from a PNG file's header; false if it is not a PNG.
  static bool readPngSize(const std::string& path, int& width, int& height);

  Texture(std::string name, std::string path, int width, int height);

 private:
  std::string name_;
  std::string path_;
  int width_ = 0, height_ = 0;
  mutable std::vector<std::uint8_t> pixels_;
  mutable bool decoded_ = false;
  mutable bool anisotropic_ = true;
  std::uint32_t revision_ = 1;
  friend class TextureCache;
};

}  // namespace engine
