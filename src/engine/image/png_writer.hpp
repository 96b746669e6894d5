#pragma once
// Writes images as PNG files (terrain heightmaps and previews). Each call writes the whole file
// and returns false with a one-line reason in `error` when the file cannot be written; a failed
// write leaves no partial file behind.
//
// The rows are filtered and compressed in strips of about 32 kB, on up to `threads` threads at
// once (0 = all cores): each strip is its own deflate run, and the runs are joined into the one
// compressed stream the file holds. Strips are cut the same way whatever the thread count, so the
// file is byte for byte the same for every `threads`.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class PngFormat {
  Grey16,  // 16-bit greyscale: two bytes a pixel, in host order
  Rgb8,    // 8-bit RGB: three bytes a pixel
};

// Writes row `y` as the file stores it (16-bit samples big-endian) to `out`, which holds one row.
// Called from the encoding threads at once, each row at most twice (as a row and as the row above
// the next strip's first), so it must be safe to call concurrently.
using PngRowSource = std::function<void(int y, std::uint8_t* out)>;

// The whole PNG file for the rows `rows` gives; empty when it cannot be encoded.
std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const PngRowSource& rows, int threads = 0);

// The whole PNG file for `pixels` (row by row, width * height pixels of `format`, host order).
std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const std::uint8_t* pixels, int threads = 0);

// The rows `rows` gives, as a PNG file. A caller whose pixels need converting converts them here,
// row by row on the encoding threads, instead of into a whole image first.
bool writePng(const std::filesystem::path& file, int width, int height, PngFormat format,
              const PngRowSource& rows, std::string& error, int threads = 0);

// 16-bit greyscale, `pixels` row by row (width * height values).
bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error, int threads = 0);

// 8-bit RGB, `pixels` row by row, three bytes a pixel (width * height * 3 values).
bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error, int threads = 0);

}  // namespace engine
