#include "engine/image/png_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace engine {

namespace {

constexpr std::size_t kStripBytes = 64 * 1024;  // raw image bytes per strip (at least one row)
// A 1025 x 1025 heightmap at level 2 is 3.4 % larger than at level 6 (zlib's default) and takes
// a quarter of the time: the encoder is the part of `velmorine terrain` that is not the fill.
constexpr int kLevel = 2;

struct Layout {
  int width, height;
  int bitDepth, colorType;
  std::size_t pixelBytes;  // per pixel, as stored
  std::size_t rowBytes;    // per row, as stored (without the filter byte)
};

Layout layoutOf(int width, int height, PngFormat format) {
  if (format == PngFormat::Grey16) return {width, height, 16, 0, 2, std::size_t(width) * 2};
  return {width, height, 8, 2, 3, std::size_t(width) * 3};
}

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
              std::size_t size) {
  putBig32(out, std::uint32_t(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, out.data() + start, uInt(4));
  if (size > 0) crc = crc32_z(crc, data, size);  // a null buffer would restart the sum
  putBig32(out, std::uint32_t(crc));
}

std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

// One row as stored (16-bit samples big-endian), in `out`.
void storedRow(const Layout& l, const std::uint8_t* pixels, int y, std::uint8_t* out) {
  const std::uint8_t* row = pixels + l.rowBytes * std::size_t(y);
  if (l.bitDepth == 16 && std::endian::native == std::endian::little) {
    for (std::size_t i = 0; i < l.rowBytes; i += 2) {
      out[i] = row[i + 1];
      out[i + 1] = row[i];
    }
  } else {
    std::copy(row, row + l.rowBytes, out);
  }
}

// Filters one row with each of the five PNG filters and keeps the one whose bytes, read as
// signed, sum smallest in magnitude (the usual choice, as libpng makes it). Writes the filter
// byte and the filtered row to `out`.
void filterRow(const Layout& l, const std::uint8_t* row, const std::uint8_t* above,
               std::uint8_t* out, std::vector<std::uint8_t>& scratch) {
  const std::size_t n = l.rowBytes, bpp = l.pixelBytes;
  scratch.resize(5 * n);
  std::array<std::uint64_t, 5> cost{};
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0;
    const int b = above ? above[i] : 0;
    const int c = above && i >= bpp ? above[i - bpp] : 0;
    const std::uint8_t x = row[i];
    const std::uint8_t f[5] = {x, std::uint8_t(x - a), std::uint8_t(x - b),
                               std::uint8_t(x - ((a + b) >> 1)), std::uint8_t(x - paeth(a, b, c))};
    for (int k = 0; k < 5; ++k) {
      scratch[std::size_t(k) * n + i] = f[k];
      cost[std::size_t(k)] += std::uint64_t(std::abs(int(std::int8_t(f[k]))));
    }
  }
  const auto best = std::size_t(std::min_element(cost.begin(), cost.end()) - cost.begin());
  out[0] = std::uint8_t(best);
  std::copy_n(scratch.begin() + std::ptrdiff_t(best * n), n, out + 1);
}

struct Strip {
  int firstRow = 0, rows = 0;
  std::vector<std::uint8_t> deflated;  // raw deflate blocks; byte-aligned, final only if last
  uLong adler = 1;                     // of the strip's filtered bytes
  std::size_t filteredBytes = 0;
  bool ok = false;
};

void encodeStrip(const Layout& l, const std::uint8_t* pixels, Strip& s, bool last) {
  const std::size_t lineBytes = l.rowBytes + 1;
  std::vector<std::uint8_t> filtered(lineBytes * std::size_t(s.rows));
  std::vector<std::uint8_t> row(l.rowBytes), above(l.rowBytes), scratch;
  if (s.firstRow > 0) storedRow(l, pixels, s.firstRow - 1, above.data());
  for (int r = 0; r < s.rows; ++r) {
    storedRow(l, pixels, s.firstRow + r, row.data());
    filterRow(l, row.data(), s.firstRow + r > 0 ? above.data() : nullptr,
              filtered.data() + lineBytes * std::size_t(r), scratch);
    std::swap(row, above);
  }
  s.filteredBytes = filtered.size();
  s.adler = adler32_z(1L, filtered.data(), filtered.size());

  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
  s.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = uInt(filtered.size());
  // A strip that is not the last ends on a byte boundary without the final-block mark, so the
  // next strip's blocks simply follow it.
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t done = 0;
  int rc = Z_OK;
  do {
    if (done == s.deflated.size()) s.deflated.resize(s.deflated.size() * 2);
    z.next_out = s.deflated.data() + done;
    z.avail_out = uInt(s.deflated.size() - done);
    rc = deflate(&z, flush);
    done = s.deflated.size() - z.avail_out;
  } while (rc == Z_OK && z.avail_out == 0);
  s.ok = last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
  s.deflated.resize(done);
  deflateEnd(&z);
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const std::uint8_t* pixels, int threads) {
  if (width <= 0 || height <= 0 || !pixels) return {};
  const Layout l = layoutOf(width, height, format);
  const int rowsPerStrip = int(std::max<std::size_t>(1, kStripBytes / l.rowBytes));
  std::vector<Strip> strips(std::size_t((height + rowsPerStrip - 1) / rowsPerStrip));
  for (std::size_t i = 0; i < strips.size(); ++i) {
    strips[i].firstRow = int(i) * rowsPerStrip;
    strips[i].rows = std::min(rowsPerStrip, height - strips[i].firstRow);
  }

  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int workers = std::clamp(threads > 0 ? threads : cores, 1, int(strips.size()));
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < strips.size();)
      encodeStrip(l, pixels, strips[i], i + 1 == strips.size());
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < workers; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& h : helpers) h.join();

  std::vector<std::uint8_t> idat = {0x78, 0x9c};  // zlib header: deflate, 32 kB window
  uLong adler = 1;
  for (const Strip& s : strips) {
    if (!s.ok) return {};
    idat.insert(idat.end(), s.deflated.begin(), s.deflated.end());
    adler = adler32_combine(adler, s.adler, z_off_t(s.filteredBytes));
  }
  putBig32(idat, std::uint32_t(adler));

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  putBig32(header, std::uint32_t(width));
  putBig32(header, std::uint32_t(height));
  header.insert(header.end(), {std::uint8_t(l.bitDepth), std::uint8_t(l.colorType), 0, 0, 0});
  png.reserve(idat.size() + 64);
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", idat.data(), idat.size());
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

namespace {

// Writes to FILE.tmp and renames it over FILE once complete.
bool writePng(const std::filesystem::path& file, int width, int height, PngFormat format,
              const std::uint8_t* data, int threads, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "empty image";
    return false;
  }
  const std::vector<std::uint8_t> png = encodePng(width, height, format, data, threads);
  std::filesystem::path temp = file;
  temp += ".tmp";
  std::FILE* fp = png.empty() ? nullptr : std::fopen(temp.c_str(), "wb");
  if (!fp) {
    error = png.empty() ? "cannot encode " + file.string()
                        : "cannot open " + file.string() + " for writing";
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), fp) == png.size();
  const bool closed = std::fclose(fp) == 0;
  std::error_code ec;
  if (written && closed) std::filesystem::rename(temp, file, ec);
  if (!written || !closed || ec) {
    std::filesystem::remove(temp, ec);
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace

bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error, int threads) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "pixel count does not match the image size";
    return false;
  }
  return writePng(file, width, height, PngFormat::Grey16,
                  reinterpret_cast<const std::uint8_t*>(pixels.data()), threads, error);
}

bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error, int threads) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    error = "pixel count does not match the image size";
    return false;
  }
  return writePng(file, width, height, PngFormat::Rgb8, pixels.data(), threads, error);
}

}  // namespace engine
