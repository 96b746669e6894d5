#pragma once
// Writes terrain data as PNG files (heightmaps, previews). Each call writes the whole file and
// returns false with a one-line reason in `error` when the file cannot be written; a failed write
// leaves no partial file behind.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// 16-bit greyscale, `pixels` row by row (width * height values).
bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error);

// 8-bit RGB, `pixels` row by row, three bytes a pixel (width * height * 3 values).
bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error);

}  // namespace engine
