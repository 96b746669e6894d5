/*
 * Keeps one process-wide table of textures by name and hands out raw pointers that stay owned by
 * it. Loading reads just the PNG header, so a texture first exists with a size and a path, and its
 * pixels are filled in by the first call that asks for them. Textures made from memory enter the
 * same table already decoded, so a later load of that name finds them without touching the disk.
 * Table access goes through one mutex.
 */
#include "engine/gui/texture.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

// Static linkage keeps this copy of the decoder private to the module.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace engine {

class TextureCache {
 public:
  static TextureCache& get() {
    static TextureCache c;
    return c;
  }
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures;
  // Names already warned about. It only silences repeats: load still probes the disk each time, so
  // a file that appears later is picked up.
  std::set<std::string, std::less<>> missing;
};

Texture::Texture(std::string name, std::string path, int width, int height)
    : name_(std::move(name)), path_(std::move(path)), width_(width), height_(height) {}

bool Texture::readPngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  // 8 signature bytes, 4 of chunk length, 4 of chunk type, then width at 16 and height at 20, both
  // big-endian: 00 00 04 00 reads as 1024.
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (h[i] != sig[i]) return false;
  if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return false;
  auto be32 = [&](int o) {
    return (std::uint32_t(h[o]) << 24) | (std::uint32_t(h[o + 1]) << 16) |
           (std::uint32_t(h[o + 2]) << 8) | std::uint32_t(h[o + 3]);
  };
  std::uint32_t w = be32(16), hh = be32(20);
  // The cap keeps the int casts lossless and the RGBA size within 16384 * 16384 * 4 = 2^30 bytes.
  if (w == 0 || hh == 0 || w > 16384 || hh > 16384) return false;
  width = int(w);
  height = int(hh);
  return true;
}

const Texture* Texture::load(std::string_view name) {
  auto& cache = TextureCache::get();
  std::lock_guard lock(cache.mutex);
  if (auto it = cache.textures.find(name); it != cache.textures.end()) return it->second.get();
  std::string path = (DataPaths::assetsDir() / "textures" / (std::string(name) + ".png")).string();
  int w = 0, h = 0;
  if (name.empty() || name.find("..") != std::string_view::npos || !readPngSize(path, w, h)) {
    if (cache.missing.emplace(name).second) log::warning("Texture not found: " + std::string(name));
    return nullptr;
  }
  auto tex = std::make_unique<Texture>(std::string(name), path, w, h);
  const Texture* out = tex.get();
  cache.textures.emplace(std::string(name), std::move(tex));
  return out;
}

const Texture* Texture::create(std::string name, int width, int height,
                               std::vector<std::uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    log::error("Texture::create: pixel data does not match " + std::to_string(width) + "x" +
               std::to_string(height) + " for " + name);
    return nullptr;
  }
  auto& cache = TextureCache::get();
  std::lock_guard lock(cache.mutex);
  auto& slot = cache.textures[name];
  // A name not seen before has just gained a null slot, which is filled below.
  if (slot) {
    // Keep the object (pointers stay valid); swap its pixels.
    slot->width_ = width;
    slot->height_ = height;
    slot->pixels_ = std::move(rgba);
    slot->decoded_ = true;
    // Tells a renderer holding this same pointer that its uploaded copy is stale.
    ++slot->revision_;
    return slot.get();
  }
  slot = std::make_unique<Texture>(std::move(name), std::string(), width, height);
  slot->pixels_ = std::move(rgba);
  slot->decoded_ = true;
  return slot.get();
}

void Texture::clearCache() {
  auto& cache = TextureCache::get();
  std::lock_guard lock(cache.mutex);
  cache.textures.clear();
  cache.missing.clear();
}

const std::vector<std::uint8_t>& Texture::pixels() const {
  if (decoded_) return pixels_;
  // Set before decoding, so a failure is neither retried nor logged again.
  decoded_ = true;
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path_.c_str(), &w, &h, &n, 4);
  // The size must still match the header read at load, so pixels_ holds width * height * 4 bytes
  // or none.
  if (!data || w != width_ || h != height_) {
    log::warning("Texture could not be decoded: " + name_);
    if (data) stbi_image_free(data);
    return pixels_;
  }
  pixels_.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return pixels_;
}

}  // namespace engine
