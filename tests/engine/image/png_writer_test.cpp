#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "engine/image/png_writer.hpp"

namespace fs = std::filesystem;

namespace {

fs::path tempFile(const std::string& name) {
  return fs::temp_directory_path() / ("velmorine-png-" + std::to_string(::getpid()) + "-" + name);
}

// Decodes a PNG in memory with libpng: the rows as stored (16-bit samples big-endian).
struct Decoded {
  // Set as the last step, so it stays false when libpng gives up partway.
  bool ok = false;
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};

// Reads from memory through a callback. libpng reports errors with longjmp, so a corrupt file
// lands back at the setjmp below and returns a result with ok still false.
Decoded decode(const std::vector<std::uint8_t>& file) {
  Decoded d;
  // Holds the read position between callbacks, as libpng asks for the data in pieces.
  struct Reader {
    const std::vector<std::uint8_t>* file;
    std::size_t at = 0;
  } reader{&file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Must be set before reading starts. It returns 0 at first and nonzero when an error jumps back
  // here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    // png_error does not return, so the copy below cannot run past the end of the file.
    if (r->at + n > r->file->size()) png_error(p, "short file");
    std::copy_n(r->file->begin() + std::ptrdiff_t(r->at), n, out);
    r->at += n;
  });
  // The identity transform leaves samples as stored, including their byte order.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  d.bitDepth = png_get_bit_depth(png, info);
  d.colorType = png_get_color_type(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  // The rows belong to libpng and are freed with the read struct below, so they are copied first.
  for (png_uint_32 y = 0; y < d.height; ++y) d.rows.emplace_back(rows[y], rows[y] + rowBytes);
  png_destroy_read_struct(&png, &info, nullptr);
  d.ok = true;
  return d;
}

// Smooth slopes, sharp steps and noise, so every filter gets chosen somewhere.
std::vector<std::uint16_t> heights(int w, int h) {
  std::mt19937 rng(3);
  std::vector<std::uint16_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bands of 37 rows cycle through slope, checkerboard and noise.
      const int band = y / 37;
      std::uint16_t v = 0;
      if (band % 3 == 0) v = std::uint16_t(x * 97 + y * 13);
      // A checkerboard of cells 9 wide and 5 high, jumping between 3000 and 60000.
      if (band % 3 == 1) v = std::uint16_t((x / 9 + y / 5) % 2 ? 60000 : 3000);
      if (band % 3 == 2) v = std::uint16_t(rng());
      out.push_back(v);
    }
  return out;
}

}  // namespace

TEST(PngWriter, SixteenBitGreyReadsBackSampleForSample) {
  const int w = 301, h = 419;  // rows of 602 bytes: many strips, the last one short
  const std::vector<std::uint16_t> pixels = heights(w, h);
  const Decoded d = decode(engine::encodePng(
      w, h, engine::PngFormat::Grey16, reinterpret_cast<const std::uint8_t*>(pixels.data()), 4));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, png_uint_32(w));
  EXPECT_EQ(d.height, png_uint_32(h));
  EXPECT_EQ(d.bitDepth, 16);
  EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_GRAY);
  // Each sample is rebuilt as high byte * 256 + low byte and compared with the number in memory,
  // so the check doesn't depend on the machine's byte order.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)  // big-endian samples in the file
      ASSERT_EQ(d.rows[std::size_t(y)][2 * std::size_t(x)] << 8 |
                    d.rows[std::size_t(y)][2 * std::size_t(x) + 1],
                pixels[std::size_t(y) * w + std::size_t(x)])
          << x << ", " << y;
}

TEST(PngWriter, RgbReadsBackByteForByte) {
  const int w = 97, h = 700;
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3);
  std::mt19937 rng(9);
  // Every 1000 bytes start with 500 of a slow ramp that steps once in 7 bytes, followed by 500 of
  // noise.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = i % 1000 < 500 ? std::uint8_t(i / 7) : std::uint8_t(rng());
  const Decoded d = decode(engine::encodePng(w, h, engine::PngFormat::Rgb8, pixels.data(), 3));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.colorType, PNG_COLOR_TYPE_RGB);
  // A decoded row has 97 * 3 = 291 bytes, so row y starts at byte 291 * y of the input.
  for (int y = 0; y < h; ++y)
    ASSERT_TRUE(std::equal(d.rows[std::size_t(y)].begin(), d.rows[std::size_t(y)].end(),
                           pixels.begin() + std::ptrdiff_t(y) * w * 3))
        << "row " << y;
}

TEST(PngWriter, TheFileIsTheSameForEveryThreadCount) {
  const int w = 513, h = 513;
  const std::vector<std::uint16_t> pixels = heights(w, h);
  const auto* data = reinterpret_cast<const std::uint8_t*>(pixels.data());
  const std::vector<std::uint8_t> one = engine::encodePng(w, h, engine::PngFormat::Grey16, data, 1);
  // Without this, encodes that all failed with empty results would compare as equal.
  ASSERT_FALSE(one.empty());
  // Covers uneven splits of the rows and a count of 0, which must be accepted too.
  for (int threads : {2, 3, 7, 16, 0})
    EXPECT_EQ(engine::encodePng(w, h, engine::PngFormat::Grey16, data, threads), one)
        << threads << " threads";
}

// The image data as stored: each row's filter byte and filtered bytes, inflated from IDAT.
std::vector<std::uint8_t> filteredRows(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> deflated;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t size = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16 |
                             std::size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::equal(file.begin() + std::ptrdiff_t(at) + 4, file.begin() + std::ptrdiff_t(at) + 8,
                   "IDAT"))
      deflated.insert(deflated.end(), file.begin() + std::ptrdiff_t(at) + 8,
                      file.begin() + std::ptrdiff_t(at + 8 + size));
    at += 12 + size;
  }
  std::vector<std::uint8_t> out(64 << 20);
  uLongf size = uLongf(out.size());
  if (uncompress(out.data(), &size, deflated.data(), uLong(deflated.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

// Every row is stored under the filter whose bytes, read as signed, sum smallest (the lowest
// filter number on a tie), and its bytes are that filter's: rows short and long, of both pixel
// sizes, cover the pixels without a left neighbour and the bytes after the last whole lane.
TEST(PngWriter, EachRowTakesTheCheapestFilter) {
  for (const auto& [format, width] : {std::pair{engine::PngFormat::Grey16, 1},
                                      {engine::PngFormat::Grey16, 8},
                                      {engine::PngFormat::Grey16, 9},
                                      {engine::PngFormat::Grey16, 301},
                                      {engine::PngFormat::Rgb8, 1},
                                      {engine::PngFormat::Rgb8, 6},
                                      {engine::PngFormat::Rgb8, 97}}) {
    const std::size_t bpp = format == engine::PngFormat::Grey16 ? 2 : 3;
    const std::size_t rowBytes = std::size_t(width) * bpp;
    const int h = 120;
    std::vector<std::uint8_t> pixels;  // the file's byte order: big-endian 16-bit samples
    for (const std::uint16_t v : heights(int(rowBytes), h)) pixels.push_back(std::uint8_t(v >> 8));
    const auto rows = [&](int y, std::uint8_t* out) {
      std::copy_n(pixels.begin() + std::ptrdiff_t(rowBytes) * y, rowBytes, out);
    };
    const std::vector<std::uint8_t> stored =
        filteredRows(engine::encodePng(width, h, format, rows));
    ASSERT_EQ(stored.size(), (rowBytes + 1) * h) << width;
    std::vector<std::uint8_t> zeros(rowBytes, 0);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* x = &pixels[rowBytes * std::size_t(y)];
      const std::uint8_t* up = y > 0 ? x - rowBytes : zeros.data();
      std::vector<std::uint8_t> filtered[5];
      int costs[5] = {};
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const int a = i >= bpp ? x[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int predictions[5] = {0, a, b, (a + b) / 2,
                                    pa <= pb && pa <= pc ? a
                                    : pb <= pc           ? b
                                                         : c};
        for (int k = 0; k < 5; ++k) {
          const auto f = std::uint8_t(x[i] - predictions[k]);
          filtered[k].push_back(f);
          costs[k] += std::abs(int(std::int8_t(f)));
        }
      }
      const auto best = std::size_t(std::min_element(costs, costs + 5) - costs);
      const std::uint8_t* line = &stored[(rowBytes + 1) * std::size_t(y)];
      ASSERT_EQ(line[0], best) << "width " << width << ", row " << y;
      ASSERT_TRUE(std::equal(filtered[best].begin(), filtered[best].end(), line + 1))
          << "width " << width << ", row " << y;
    }
  }
}

std::vector<std::uint8_t> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A caller converting its own samples row by row, as the heightmap writer does, gets the file of
// the same pixels given whole; and the file on disk is byte for byte the encoded image.
TEST(PngWriter, ARowSourceWritesTheFileOfTheSamePixels) {
  const int w = 301, h = 419;
  const std::vector<std::uint16_t> pixels = heights(w, h);
  const std::vector<std::uint8_t> whole = engine::encodePng(
      w, h, engine::PngFormat::Grey16, reinterpret_cast<const std::uint8_t*>(pixels.data()), 3);
  ASSERT_FALSE(whole.empty());
  const auto rows = [&](int y, std::uint8_t* out) {
    for (int x = 0; x < w; ++x) {
      const std::uint16_t v = pixels[std::size_t(y) * w + std::size_t(x)];
      out[2 * x] = std::uint8_t(v >> 8);
      out[2 * x + 1] = std::uint8_t(v);
    }
  };
  const fs::path file = tempFile("rows.png");
  std::string error;
  ASSERT_TRUE(engine::writePng(file, w, h, engine::PngFormat::Grey16, rows, error, 5)) << error;
  EXPECT_EQ(readFile(file), whole);
  fs::remove(file);
}

TEST(PngWriter, WritesAFileThatReadsBack) {
  const fs::path file = tempFile("grey.png");
  const std::vector<std::uint16_t> pixels = {0, 1, 256, 65535, 4660, 43981};
  std::string error;
  ASSERT_TRUE(engine::writePngGrey16(file, 3, 2, pixels, error)) << error;
  const Decoded d = decode(readFile(file));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.rows.size(), 2u);
  EXPECT_EQ(d.rows[1][0] << 8 | d.rows[1][1], 65535);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  fs::remove(file);
}

TEST(PngWriter, ReportsUnwritablePathsAndLeavesNothingBehind) {
  // The parent directory is never created, so the file can't be opened.
  const fs::path file = tempFile("no-such-dir") / "out.png";
  std::string error;
  EXPECT_FALSE(engine::writePngRgb8(file, 1, 1, {1, 2, 3}, error));
  EXPECT_NE(error.find("out.png"), std::string::npos);
  // 2 x 2 RGB pixels need 12 bytes. With 3 the call fails and no file appears.
  EXPECT_FALSE(engine::writePngRgb8(tempFile("short.png"), 2, 2, {1, 2, 3}, error));
  EXPECT_FALSE(fs::exists(tempFile("short.png")));
}

// A file already at the name is replaced whole; a directory there is refused and left as it was.
TEST(PngWriter, ReplacesAnExistingFileAndRefusesADirectory) {
  const fs::path file = tempFile("again.png");
  std::string error;
  ASSERT_TRUE(engine::writePngRgb8(file, 2, 1, {1, 2, 3, 4, 5, 6}, error)) << error;
  ASSERT_TRUE(engine::writePngRgb8(file, 1, 1, {9, 8, 7}, error)) << error;
  const Decoded d = decode(readFile(file));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 1u);
  EXPECT_EQ(d.rows[0], (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  fs::remove(file);

  const fs::path dir = tempFile("dir.png");
  fs::create_directory(dir);
  std::ofstream(dir / "inside") << "kept";
  EXPECT_FALSE(engine::writePngRgb8(dir, 1, 1, {9, 8, 7}, error));
  EXPECT_NE(error.find("dir.png"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_TRUE(fs::exists(dir / "inside"));
  EXPECT_FALSE(fs::exists(dir.string() + ".tmp"));
  fs::remove_all(dir);
}
