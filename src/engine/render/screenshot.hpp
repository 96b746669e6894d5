#pragma once
// Reading back the frame and saving it as a PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Screenshot {
 public:
  // RGBA8 pixels of the current GL read framebuffer, top row first.
  static std::vector<std::uint8_t> readFramebuffer(int width, int height);
  // Writes RGBA8 pixels (top row first) as a PNG; false (logged) on failure.
  static bool savePng(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba);
};

}  // namespace engine
