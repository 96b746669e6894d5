/*
 * Writes pixel arrays as PNG files through libpng. The two public functions check the pixel count
 * and pass their format to writePng(), which has encode() fill a temporary file and then renames
 * it over the target. Failures inside libpng surface as a false return from encode(), and
 * writePng() turns them into the error text.
 */
#include "engine/terrain/png_writer.hpp"

#include <png.h>

#include <bit>
#include <cstdio>
#include <system_error>

namespace engine {

namespace {

// Encodes the image into `fp`; false when libpng reports an error.
bool encode(std::FILE* fp, int width, int height, int bitDepth, int colorType, int channels,
            const std::uint8_t* data) {
  // The null handlers select libpng's default error handling, which ends in the longjmp caught
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Must come before the calls that can fail. png and info are not changed between here and a
  // jump, so they still hold valid values for the cleanup.
  if (setjmp(png_jmpbuf(png))) {  // libpng reports errors by longjmp
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG stores 16-bit samples big-endian; ours are in host order.
  if (bitDepth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  // Rows are tightly packed, without padding: 100 grey 16-bit pixels take 100 * 1 * 2 = 200 bytes,
  // and 100 RGB pixels 300.
  const std::size_t stride = static_cast<std::size_t>(width) * channels * (bitDepth / 8);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(data + stride * static_cast<std::size_t>(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Writes to FILE.tmp and renames it over FILE once complete.
bool writePng(const std::filesystem::path& file, int width, int height, int bitDepth, int colorType,
              int channels, const std::uint8_t* data, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "empty image";
    return false;
  }
  std::filesystem::path temp = file;
  // Appended to the full name, so "a.png" is written as "a.png.tmp" in the same directory, where a
  // rename can replace the target without copying.
  temp += ".tmp";
  std::FILE* fp = std::fopen(temp.c_str(), "wb");
  if (!fp) {
    error = "cannot open " + file.string() + " for writing";
    return false;
  }
  const bool encoded = encode(fp, width, height, bitDepth, colorType, channels, data);
  // Closing flushes the last buffered bytes, so a full disk may show up only here. The file is
  // closed even when encoding failed, before it is renamed or removed.
  const bool closed = std::fclose(fp) == 0;
  std::error_code ec;
  if (encoded && closed) std::filesystem::rename(temp, file, ec);
  if (!encoded || !closed || ec) {
    // This reuses ec after its rename result has been tested; a failure to remove the temporary
    // file is not reported. An existing target keeps its old contents when encoding or closing
    // fails.
    std::filesystem::remove(temp, ec);
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error) {
  // Compared as size_t to avoid int overflow. A 0x0 image with no pixels passes here and is
  // refused by writePng().
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "pixel count does not match the image size";
    return false;
  }
  return writePng(file, width, height, 16, PNG_COLOR_TYPE_GRAY, 1,
                  reinterpret_cast<const std::uint8_t*>(pixels.data()), error);
}

bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    error = "pixel count does not match the image size";
    return false;
  }
  return writePng(file, width, height, 8, PNG_COLOR_TYPE_RGB, 3, pixels.data(), error);
}

}  // namespace engine
