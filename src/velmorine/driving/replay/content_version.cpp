#include "velmorine/driving/replay/content_version.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/data_paths.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {
namespace {

// Eight bytes a step: a byte at a time kept start-up waiting on megabytes of scene files.
class Hash {
 public:
  std::uint64_t value = 0xcbf29ce484222325ULL;
  void bytes(const char* data, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + i, 8);
      // Read little-endian on every host, so every machine computes the same version.
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      mix(word);
    }
    std::uint64_t tail = n - i;  // the length of the tail keeps "a" and "a\0" apart
    for (std::size_t k = 0; i + k < n; ++k)
      tail |= std::uint64_t(static_cast<unsigned char>(data[i + k])) << (8 * (k + 1));
    mix(tail);
  }
  void text(const std::string& s) {
    number(static_cast<double>(s.size()));
    bytes(s.data(), s.size());
  }
  void number(double v) { mix(std::bit_cast<std::uint64_t>(v)); }

 private:
  void mix(std::uint64_t word) { value = std::rotl((value ^ word) * 0x9e3779b97f4a7c15ULL, 31); }
};

// A file's bytes hashed where the system keeps them (mapped, not copied: the scene files are
// megabytes), in blocks of the size the hash was always fed, so the value does not depend on how
// the file is read. One that cannot be mapped is read.
void hashFile(Hash& hash, const std::filesystem::path& file) {
  constexpr std::size_t kBlock = 1 << 16;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // a file that cannot be opened adds its name alone
  struct stat info {};
  void* mapped = MAP_FAILED;
  if (::fstat(fd, &info) == 0 && info.st_size > 0)
    mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped != MAP_FAILED) {
    const auto* bytes = static_cast<const char*>(mapped);
    const auto size = static_cast<std::size_t>(info.st_size);
    for (std::size_t at = 0; at < size; at += kBlock)
      hash.bytes(bytes + at, std::min(kBlock, size - at));
    if (size % kBlock == 0) hash.bytes(bytes, 0);  // the last, empty block
    ::munmap(mapped, size);
  } else {
    std::vector<char> buffer(kBlock);
    for (std::size_t filled = kBlock; filled == kBlock;) {
      filled = 0;
      for (ssize_t n; filled < kBlock; filled += static_cast<std::size_t>(n))
        if ((n = ::read(fd, buffer.data() + filled, kBlock - filled)) <= 0) break;
      hash.bytes(buffer.data(), filled);
    }
  }
  ::close(fd);
}

struct Found {
  std::filesystem::path path;
  bool linked;  // reached through a link: its name needs the links resolved
};

// A file's name in the version is its path from the assets directory with links resolved. The
// walk does not enter linked folders and knows each entry's type, so below an unlinked folder the
// names alone give it, without asking the system about every part of every path.
std::string nameOf(const Found& file, const std::filesystem::path& dir, const char* folder,
                   const std::filesystem::path& root) {
  std::error_code ec;
  if (file.linked) return std::filesystem::relative(file.path, root, ec).generic_string();
  return std::string(folder) + "/" + file.path.lexically_relative(dir).generic_string();
}

void hashFiles(Hash& hash, const std::filesystem::path& root, const char* folder) {
  std::error_code ec;
  const std::filesystem::path dir = root / folder;
  const bool dirLinked = std::filesystem::is_symlink(dir, ec);
  std::vector<Found> files;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back({it->path(), dirLinked || it->is_symlink(ec)});
  std::sort(files.begin(), files.end(),
            [](const Found& a, const Found& b) { return a.path < b.path; });
  for (const Found& file : files) {
    hash.text(nameOf(file, dir, folder, root));
    hashFile(hash, file.path);
  }
}

std::uint64_t compute() {
  Hash hash;
  const std::filesystem::path& root = engine::DataPaths::assetsDir();
  for (const char* folder : {"scenes", "templates", "materials"}) hashFiles(hash, root, folder);
  for (const auto& [groupName, group] : Levels::instance().groups()) {
    hash.text(groupName);
    // A level or car value that starts to affect the simulation must be added to these lists, or
    // replays from before a change to it would still be accepted.
    for (const auto& [name, l] : group) {
      hash.text(name);
      hash.number(l.id);
      hash.text(l.gameType);
      hash.text(l.scene);
      for (double v : {static_cast<double>(l.goodFinishTime), static_cast<double>(l.gameTimeLimit),
                       static_cast<double>(l.checkPointTimeToAdd),
                       static_cast<double>(l.neededCheckpointsCount)})
        hash.number(v);
    }
  }
  for (const auto& [name, v] : Vehicles::instance().getLevels()) {
    hash.text(name);
    for (double x : {static_cast<double>(v.id), static_cast<double>(v.engine),
                     static_cast<double>(v.speed), static_cast<double>(v.brakes),
                     static_cast<double>(v.controls), static_cast<double>(v.minStarsToUnlock)})
      hash.number(x);
  }
  return hash.value;
}

}  // namespace

std::uint64_t contentVersion() {
  static std::filesystem::path computedFor;
  static std::uint64_t value = 0;
  const std::filesystem::path& root = engine::DataPaths::assetsDir();
  // Zero stands for not computed yet. Files edited under the same root during a run go unnoticed.
  if (value == 0 || computedFor != root) {
    value = compute();
    computedFor = root;
  }
  return value;
}

}  // namespace velmorine
