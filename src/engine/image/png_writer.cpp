#include "engine/image/png_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/image/png_filter.hpp"
#include "engine/image/run_deflate.hpp"

namespace engine {

namespace {

// Raw image bytes per strip (at least one row): small enough that the strips of a heightmap
// share out evenly over many threads (69 strips of a 1025 x 1025 one), large enough that each
// strip's own Huffman tables and flush cost next to nothing (0.1 % of the file against 64 kB).
constexpr std::size_t kStripBytes = 32 * 1024;
// How each format's strips are deflated. Filtered 16-bit heightmap rows repeat almost only as
// runs of one byte (the high bytes of small differences), so matching runs only is enough: the
// 1025 x 1025 heightmap of `velmorine terrain --seed hills` is 4 % smaller than with zlib's
// level-2 string matching, and the run-only compressor of run_deflate.hpp makes it (the same size
// to 0.01 %) in 40 % of the time zlib's run-only strategy takes. RGB previews repeat whole
// patterns, which only string matching finds (runs alone make the foliage preview 82 % larger):
// zlib at level 2 there, a quarter of the time of level 6 for 3.4 % more bytes.
constexpr int kRgbLevel = 2;

struct Layout {
  int width, height;
  int bitDepth, colorType;
  std::size_t pixelBytes;  // per pixel, as stored
  std::size_t rowBytes;    // per row, as stored (without the filter byte)
};

Layout layoutOf(int width, int height, PngFormat format) {
  // Colour type 0 is greyscale and 2 is RGB in the PNG header.
  if (format == PngFormat::Grey16) return {width, height, 16, 0, 2, std::size_t(width) * 2};
  return {width, height, 8, 2, 3, std::size_t(width) * 3};
}

void putBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length field counts only the data, while the checksum covers the type and the data.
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

// Reads rows from pixels in host order.
PngRowSource hostOrderRows(const Layout& l, const std::uint8_t* pixels) {
  return [l, pixels](int y, std::uint8_t* out) {
    const std::uint8_t* row = pixels + l.rowBytes * std::size_t(y);
    if (l.bitDepth == 16 && std::endian::native == std::endian::little) {
      for (std::size_t i = 0; i < l.rowBytes; i += 2) {
        out[i] = row[i + 1];
        out[i + 1] = row[i];
      }
    } else {
      std::copy(row, row + l.rowBytes, out);
    }
  };
}

struct Strip {
  int firstRow = 0, rows = 0;
  std::vector<std::uint8_t> deflated;  // raw deflate blocks; byte-aligned, final only if last
  uLong adler = 1;                     // of the strip's filtered bytes
  uLong crc = 0;                       // of `deflated`
  std::size_t filteredBytes = 0;
  bool ok = false;
};

// Deflates `filtered` into `out` with zlib. A strip that is not the last ends on a byte boundary
// without the final-block mark, so the next strip's blocks simply follow it.
bool deflateWithZlib(std::vector<std::uint8_t>& filtered, bool last,
                     std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (deflateInit2(&z, kRgbLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
  out.resize(deflateBound(&z, uLong(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = uInt(filtered.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t done = 0;
  int rc = Z_OK;
  do {
    if (done == out.size()) out.resize(out.size() * 2);
    z.next_out = out.data() + done;
    z.avail_out = uInt(out.size() - done);
    rc = deflate(&z, flush);
    done = out.size() - z.avail_out;
  } while (rc == Z_OK && z.avail_out == 0);
  out.resize(done);
  deflateEnd(&z);
  return last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
}

void encodeStrip(const Layout& l, const PngRowSource& rows, Strip& s, bool last) {
  const std::size_t lineBytes = l.rowBytes + 1;
  std::vector<std::uint8_t> filtered(lineBytes * std::size_t(s.rows));
  std::vector<std::uint8_t> row(l.rowBytes), above(l.rowBytes);  // zeros above the first row
  if (s.firstRow > 0) rows(s.firstRow - 1, above.data());
  for (int r = 0; r < s.rows; ++r) {
    rows(s.firstRow + r, row.data());
    filterPngRow(row.data(), above.data(), l.rowBytes, l.pixelBytes,
                 filtered.data() + lineBytes * std::size_t(r));
    std::swap(row, above);
  }
  s.filteredBytes = filtered.size();
  s.adler = adler32_z(1L, filtered.data(), filtered.size());

  if (l.bitDepth == 16) {
    deflateRuns(filtered.data(), filtered.size(), last, s.deflated);
    s.ok = true;
  } else {
    s.ok = deflateWithZlib(filtered, last, s.deflated);
  }
  s.crc = crc32_z(0L, s.deflated.data(), s.deflated.size());
}

// The file in pieces: the bytes before the strips' deflate runs, the runs, the bytes after. The
// runs are never copied into one buffer on their way to a file.
struct EncodedPng {
  std::vector<std::uint8_t> head, tail;
  std::vector<Strip> strips;

  std::vector<std::uint8_t> bytes() const {
    std::size_t size = head.size() + tail.size();
    for (const Strip& s : strips) size += s.deflated.size();
    std::vector<std::uint8_t> out;
    out.reserve(size);
    out.insert(out.end(), head.begin(), head.end());
    for (const Strip& s : strips) out.insert(out.end(), s.deflated.begin(), s.deflated.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

// Writes every byte of `data` at `offset` of the file, on through short writes; false on an error.
bool writeAt(int fd, const std::vector<std::uint8_t>& data, off_t offset) {
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

// The bytes before the first strip's: the signature, IHDR, and IDAT's length, type and zlib
// header.
constexpr off_t kHeadBytes = 8 + 25 + 8 + 2;

// Writes the strips to the file in order while later ones are still being encoded: the thread
// that finishes the strip the file waits for writes it and every finished one after it.
class StripWriter {
 public:
  StripWriter(int fd, const std::vector<Strip>& strips)
      : fd_(fd), strips_(strips), finished_(strips.size(), false) {}

  void finished(std::size_t i) {
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_[i] = true;
    for (; next_ < strips_.size() && finished_[next_]; ++next_) {
      const Strip& s = strips_[next_];
      ok_ = ok_ && s.ok && writeAt(fd_, s.deflated, end_);
      end_ += off_t(s.deflated.size());
    }
  }
  // Once every strip has finished: whether all were written, and where the last one ends.
  bool ok() const { return ok_ && next_ == strips_.size(); }
  off_t end() const { return end_; }

 private:
  const int fd_;
  const std::vector<Strip>& strips_;
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::size_t next_ = 0;
  off_t end_ = kHeadBytes;
  bool ok_ = true;
};

// False when a strip could not be compressed, or (given a file, fd >= 0) the file not written.
bool encodeParts(int width, int height, PngFormat format, const PngRowSource& rows, int threads,
                 EncodedPng& png, int fd = -1) {
  const Layout l = layoutOf(width, height, format);
  const int rowsPerStrip = int(std::max<std::size_t>(1, kStripBytes / l.rowBytes));
  std::vector<Strip>& strips = png.strips;
  strips.resize(std::size_t((height + rowsPerStrip - 1) / rowsPerStrip));
  for (std::size_t i = 0; i < strips.size(); ++i) {
    strips[i].firstRow = int(i) * rowsPerStrip;
    strips[i].rows = std::min(rowsPerStrip, height - strips[i].firstRow);
  }

  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int workers = std::clamp(threads > 0 ? threads : cores, 1, int(strips.size()));
  std::atomic<std::size_t> next{0};
  std::optional<StripWriter> writer;
  if (fd >= 0) writer.emplace(fd, strips);
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < strips.size();) {
      encodeStrip(l, rows, strips[i], i + 1 == strips.size());
      if (writer) writer->finished(i);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < workers; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& h : helpers) h.join();

  // IDAT holds the zlib header, the strips' runs and the Adler-32 of all filtered bytes; its CRC
  // is joined from the strips' CRCs as the sums are.
  const std::uint8_t zlibHeader[2] = {0x78, 0x9c};  // deflate, 32 kB window
  std::size_t idatSize = sizeof zlibHeader + 4;
  uLong adler = 1, crc = crc32(0L, reinterpret_cast<const Bytef*>("IDAT"), 4);
  crc = crc32(crc, zlibHeader, sizeof zlibHeader);
  for (const Strip& s : strips) {
    if (!s.ok) return false;
    idatSize += s.deflated.size();
    adler = adler32_combine(adler, s.adler, z_off_t(s.filteredBytes));
    crc = crc32_combine(crc, s.crc, z_off_t(s.deflated.size()));
  }

  png.head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  putBig32(header, std::uint32_t(width));
  putBig32(header, std::uint32_t(height));
  header.insert(header.end(), {std::uint8_t(l.bitDepth), std::uint8_t(l.colorType), 0, 0, 0});
  putChunk(png.head, "IHDR", header.data(), header.size());
  putBig32(png.head, std::uint32_t(idatSize));
  png.head.insert(png.head.end(), {'I', 'D', 'A', 'T', zlibHeader[0], zlibHeader[1]});

  putBig32(png.tail, std::uint32_t(adler));
  crc = crc32(crc, png.tail.data(), 4);
  putBig32(png.tail, std::uint32_t(crc));
  putChunk(png.tail, "IEND", nullptr, 0);
  if (!writer) return true;
  return writer->ok() && off_t(png.head.size()) == kHeadBytes && writeAt(fd, png.head, 0) &&
         writeAt(fd, png.tail, writer->end());
}

// Puts the finished `temp` at `file`'s name. An existing regular file is swapped with it and then
// removed rather than renamed over: ext4 writes a file's data back before a rename onto an
// existing name returns (about a millisecond for a heightmap), a wait an image that can be made
// again does not need.
bool moveIntoPlace(const std::filesystem::path& temp, const std::filesystem::path& file) {
  struct stat existing {};
  if (::lstat(file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the file it replaced
    return true;
  }
  return ::rename(temp.c_str(), file.c_str()) == 0;
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const PngRowSource& rows, int threads) {
  if (width <= 0 || height <= 0 || !rows) return {};
  EncodedPng png;
  if (!encodeParts(width, height, format, rows, threads, png)) return {};
  return png.bytes();
}

std::vector<std::uint8_t> encodePng(int width, int height, PngFormat format,
                                    const std::uint8_t* pixels, int threads) {
  if (width <= 0 || height <= 0 || !pixels) return {};
  return encodePng(width, height, format, hostOrderRows(layoutOf(width, height, format), pixels),
                   threads);
}

// Writes to FILE.tmp and moves it to FILE once complete.
bool writePng(const std::filesystem::path& file, int width, int height, PngFormat format,
              const PngRowSource& rows, std::string& error, int threads) {
  if (width <= 0 || height <= 0) {
    error = "empty image";
    return false;
  }
  if (!rows) {
    error = "cannot encode " + file.string();
    return false;
  }
  std::filesystem::path temp = file;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot open " + file.string() + " for writing";
    return false;
  }
  EncodedPng png;
  const bool written = encodeParts(width, height, format, rows, threads, png, fd);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || !moveIntoPlace(temp, file)) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

bool writePngGrey16(const std::filesystem::path& file, int width, int height,
                    const std::vector<std::uint16_t>& pixels, std::string& error, int threads) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "pixel count does not match the image size";
    return false;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
  return writePng(file, width, height, PngFormat::Grey16,
                  hostOrderRows(layoutOf(width, height, PngFormat::Grey16), bytes), error, threads);
}

bool writePngRgb8(const std::filesystem::path& file, int width, int height,
                  const std::vector<std::uint8_t>& pixels, std::string& error, int threads) {
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    error = "pixel count does not match the image size";
    return false;
  }
  return writePng(file, width, height, PngFormat::Rgb8,
                  hostOrderRows(layoutOf(width, height, PngFormat::Rgb8), pixels.data()), error,
                  threads);
}

}  // namespace engine
