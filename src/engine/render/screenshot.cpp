/*
 * Copies the GL framebuffer into memory as opaque, top-down RGBA and writes such pixels to a PNG
 * file. Reading needs a current GL context, whereas saving works on plain memory.
 */
#include "engine/render/screenshot.hpp"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/platform/log.hpp"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

std::vector<std::uint8_t> Screenshot::readFramebuffer(int width, int height) {
  std::vector<std::uint8_t> px(std::size_t(width) * std::size_t(height) * 4);
  // Rows must be packed without gaps to fit px. An alignment of 8 set earlier would pad rows of
  // odd width and write past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows start at the bottom.
  std::size_t row = std::size_t(width) * 4;
  // Swaps rows from the outside in. With height 5, rows 0 and 1 trade places with 4 and 3, and row
  // 2 stays.
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(px.begin() + std::ptrdiff_t(std::size_t(y) * row),
                     px.begin() + std::ptrdiff_t(std::size_t(y + 1) * row),
                     px.begin() + std::ptrdiff_t(std::size_t(height - 1 - y) * row));
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window has no meaningful alpha
  return px;
}

bool Screenshot::savePng(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& rgba) {
  // The sign tests come first, as a negative size cast to size_t would turn into a huge number.
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    log::error("Screenshot " + path + ": no pixels");
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    log::error("Screenshot " + path + ": cannot be written");
    return false;
  }
  return true;
}

}  // namespace engine
