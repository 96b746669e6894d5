/*
 * Stores finished runs on disk and decides which one counts as a mission's best. A save encodes
 * the replay once, writes it among the recent runs, prunes the oldest, and then writes the same
 * bytes as the best run if it beats the one on disk. Both writes go through writeFileAtomically.
 * Reading a best run back also checks that it fits the current content, car and level, so an
 * outdated file counts as no best at all.
 */
#include "velmorine/driving/replay/best_runs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/driving/replay/content_version.hpp"

namespace velmorine {
namespace {

constexpr const char* kExtension = ".vmr";
// The mark follows the full file name, so a temporary file's extension is no longer kExtension and
// pruneRecent does not count it.
constexpr const char* kTemporaryMark = ".tmp-";

// Car names come from the catalogue; anything else in a name is replaced, so a name can never
// leave the folder.
std::string safeName(const std::string& text) {
  std::string out;
  // For example "a/../b" becomes "a____b". Different names can end up the same, which is why
  // best() compares the car in the header too.
  for (char c : text) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
  return out.empty() ? "_" : out;
}

// A rename changes the folder, not the file, so the folder needs its own flush for the new name to
// survive a power loss.
bool syncFolder(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

void removeLeftovers(const std::filesystem::path& dir) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().find(kTemporaryMark) != std::string::npos)
      std::filesystem::remove(it->path(), ec);
}

void pruneRecent(const std::filesystem::path& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::directory_iterator(dir, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().extension() == kExtension) files.push_back(it->path());
  if (files.size() <= static_cast<std::size_t>(BestRuns::kRecentKept)) return;
  // With 23 files the loop below removes indices 0 to 2, the oldest three. Adding kRecentKept to
  // i, rather than subtracting it from the size, keeps the unsigned arithmetic from wrapping.
  std::sort(files.begin(), files.end());  // names start with the time
  for (std::size_t i = 0; i + BestRuns::kRecentKept < files.size(); ++i)
    std::filesystem::remove(files[i], ec);
}

std::string timeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // UTC keeps the names in time order across time zone and daylight saving changes, which
  // pruneRecent's sort by name relies on.
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // Runs saved within one millisecond still get names of their own, in order.
  static unsigned sequence = 0;
  char full[64];
  std::snprintf(full, sizeof full, "%s.%03d-%04u", text, static_cast<int>(ms), sequence++ % 10000);
  return full;
}

}  // namespace

// The index is a position in the group's iteration order. A negative index, one past the end or an
// unknown car gives null; otherwise the pointer leads into the catalogue's own entry.
const Level* missionLevel(const std::string& car, int index) {
  const LevelGroup* group = Levels::instance().groups().find(car);
  if (!group || index < 0) return nullptr;
  int i = 0;
  for (const auto& entry : *group)
    if (i++ == index) return &entry.second;
  return nullptr;
}

bool writeFileAtomically(const std::filesystem::path& file, const std::string& bytes,
                         std::string& error) {
  // It sits in the target's folder because a rename is atomic only within one file system.
  const std::filesystem::path temporary =
      file.string() + kTemporaryMark + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = temporary.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from what was done.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = temporary.string() + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the rename, or a power loss could leave the final name on
  // an incomplete file.
  if (::fsync(fd) != 0) {
    error = temporary.string() + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  ::close(fd);
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    error = file.string() + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  syncFolder(file.parent_path());
  return true;
}

std::filesystem::path BestRuns::folder() { return engine::DataPaths::dataDir() / "replays"; }

std::filesystem::path BestRuns::bestFile(const std::string& car, int level) {
  return folder() / "best" / (safeName(car) + "-" + std::to_string(level) + kExtension);
}

// A strict order: equal runs, and two runs that are both no win, give false, so a tie leaves the
// stored best in place. Three stars beat two whatever the times; with equal stars on a count-down,
// 12.5 left beats 9.
bool BestRuns::better(const ReplayHeader& a, const ReplayHeader& b) {
  const bool winA = a.result == "win", winB = b.result == "win";
  if (winA != winB) return winA;
  if (!winA) return false;
  if (a.stars != b.stars) return a.stars > b.stars;
  // A level with a time limit counts down: more time left is better. Others count up.
  const Level* level = missionLevel(a.car, a.level);
  if (level && level->gameTimeLimit > 0) return a.timerTime > b.timerTime;
  return a.raceSeconds < b.raceSeconds;
}

bool BestRuns::save(const Replay& replay, std::string& error) {
  if (replay.frames.empty()) {
    error = "the run holds no frames";
    return false;
  }
  const std::string bytes = encodeReplay(replay);
  const ReplayHeader& h = replay.header;
  std::error_code ec;
  const std::filesystem::path recent = folder() / "recent";
  const std::filesystem::path best = folder() / "best";
  std::filesystem::create_directories(recent, ec);
  std::filesystem::create_directories(best, ec);
  if (ec) {
    error = folder().string() + ": " + ec.message();
    return false;
  }
  removeLeftovers(recent);
  removeLeftovers(best);
  const std::filesystem::path recentFile =
      recent / (timeStamp() + "-" + safeName(h.car) + "-" + std::to_string(h.level) + kExtension);
  // The recent copy comes first, so the run is kept even when it is no new best.
  if (!writeFileAtomically(recentFile, bytes, error)) return false;
  pruneRecent(recent);

  if (h.gameType != 4) return true;  // free drives have no best run
  const std::filesystem::path bestPath = bestFile(h.car, h.level);
  const std::optional<Replay> old = BestRuns::best(h.car, h.level);
  // With no usable old run, this one becomes the best even if it was not won.
  if (old && !better(h, old->header)) return true;
  return writeFileAtomically(bestPath, bytes, error);
}

std::optional<Replay> BestRuns::best(const std::string& car, int level) {
  const std::filesystem::path file = bestFile(car, level);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  std::string why;
  std::optional<Replay> replay = readReplayFile(file.string(), why);
  if (!replay) {
    engine::log::warning("best run " + why);
    return std::nullopt;
  }
  if (replay->header.contentVersion != contentVersion()) return std::nullopt;
  if (replay->header.car != car || replay->header.level != level) return std::nullopt;
  return replay;
}

}  // namespace velmorine
