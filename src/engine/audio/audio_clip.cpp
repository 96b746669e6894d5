/*
 * Loads sound clips by name from WAV files and keeps them for the rest of the run. A load looks
 * first among the clips already loaded, then among the names that failed, and only then reads the
 * file's header; sample data is not read here. One mutex guards all three containers, and it stays
 * locked during the file read. Clearing forgets names but frees no clip, so pointers handed out
 * earlier stay valid.
 */
#include "engine/audio/audio_clip.hpp"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"

namespace engine {
namespace {

struct ClipCache {
  std::mutex mutex;
  // The transparent comparator lets a string_view be looked up without building a string.
  std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
  std::set<std::string, std::less<>> missing;
  std::vector<std::unique_ptr<AudioClip>> retired;  // forgotten by name, kept for backends
};

ClipCache& cache() {
  static ClipCache* c = new ClipCache;  // never freed: backends may hold clip data at exit
  return *c;
}

// Least significant byte first: 44 AC 00 00 (hex) gives 0xAC44 = 44100.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

// On failure the output numbers may already have been overwritten, so use them only when this
// returns true.
bool AudioClip::readWavInfo(const std::string& path, int& sampleRate, int& channels, int& frames,
                            std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  unsigned char riff[12];
  if (!in.read(reinterpret_cast<char*>(riff), 12) ||
      std::string(reinterpret_cast<char*>(riff), 4) != "RIFF" ||
      std::string(reinterpret_cast<char*>(riff + 8), 4) != "WAVE") {
    error = "not a RIFF WAVE file";
    return false;
  }
  int bits = 0, blockAlign = 0;
  bool haveFormat = false;
  // Walk the chunks; a bounded count protects against looping on garbage.
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char head[8];
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    std::string id(reinterpret_cast<char*>(head), 4);
    std::uint32_t size = le32(head + 4);
    if (id == "fmt ") {
      unsigned char f[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) {
        error = "truncated format chunk";
        return false;
      }
      if (le16(f) != 1) {
        error = "not PCM";
        return false;
      }
      channels = le16(f + 2);
      sampleRate = int(le32(f + 4));
      blockAlign = le16(f + 12);
      bits = le16(f + 14);
      // A rate above the int range turns negative in the cast and is refused here too. Passing
      // also means blockAlign is at least 1, which the division below relies on.
      if (channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 192000 ||
          (bits != 8 && bits != 16) || blockAlign != channels * bits / 8) {
        error = "unsupported format";
        return false;
      }
      haveFormat = true;
      // 16 bytes are already consumed, and odd-sized chunks carry a pad byte: size 18 skips 2
      // more, size 17 also skips 2.
      in.seekg(std::streamoff(size) - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      if (!haveFormat) {
        error = "data before format";
        return false;
      }
      // For 16-bit stereo blockAlign is 4, so 176400 bytes make 44100 frames.
      frames = int(size / std::uint32_t(blockAlign));
      return true;
    } else {
      in.seekg(std::streamoff(size) + (size & 1), std::ios::cur);
    }
  }
  error = "no data chunk";
  return false;
}

const AudioClip* AudioClip::load(std::string_view name) {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  if (auto it = c.clips.find(name); it != c.clips.end()) return it->second.get();
  if (c.missing.count(name)) return nullptr;
  std::string path = (DataPaths::assetsDir() / "sounds" / (std::string(name) + ".wav")).string();
  int rate = 0, channels = 0, frames = 0;
  std::string error;
  if (name.empty() || name.find("..") != std::string_view::npos) error = "cannot be opened";
  if (error.empty() && AudioClip::readWavInfo(path, rate, channels, frames, error)) {
    auto clip = std::make_unique<AudioClip>(std::string(name), path, rate, channels, frames);
    const AudioClip* out = clip.get();
    c.clips.emplace(std::string(name), std::move(clip));
    return out;
  }
  // Remembering the failure means one warning per name and no further file access until
  // clearCache.
  c.missing.emplace(name);
  // Matches the text set above and in readWavInfo; change them together.
  if (error == "cannot be opened")
    log::warning("Sound not found: " + std::string(name));
  else
    log::warning("Sound " + path + ": " + error);
  return nullptr;
}

void AudioClip::clearCache() {
  auto& c = cache();
  std::lock_guard lock(c.mutex);
  c.missing.clear();
  // Clips stay alive (a backend may still be playing one); only their names are forgotten.
  for (auto& [n, clip] : c.clips) c.retired.push_back(std::move(clip));
  // The moved-from entries hold null, which load would return as a hit if they stayed.
  c.clips.clear();
}

}  // namespace engine
