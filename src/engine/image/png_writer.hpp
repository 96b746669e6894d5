#pragma once
// Writes images as PNG files (terrain heightmaps and previews). Each call writes the whole file
// and returns false with a one-line reason in `error` when the file cannot be written; a failed
// write leaves no partial file behind.
//
// The rows are filtered and compressed in strips of about 64 kB, on up to `threads` threads at
// once (0 = all cores): each strip is its own deflate run, and the runs are joined into the one
// compressed stream the file holds. Strips are cut the same way whatever the thread count, so the
// file is byte for byte the same for every `threads`.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

enum class PngFormat {
  Grey16,  // 16-bit greyscale: two bytes a pixel, in host order
  Rgb8,    // 8-bit RGB: three bytes a pixel
};

// The whole PNG file for `pixels` (row by row, width * height pixels of `format`).
std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const std::uint8_t* pixels, int threads = 0);

// 16-bit greyscale, `pixels` row by row (width * height values).
bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error, int threads = 0);

// 8-bit RGB, `pixels` row by row, three bytes a pixel (width * height * 3 values).
bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error, int threads = 0);

}  // namespace engine
