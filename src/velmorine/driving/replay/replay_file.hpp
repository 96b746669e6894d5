#pragma once
// The replay file: one race, recorded exactly enough to run it again and get the same result.
//
// A replay is what the simulation consumed, frame by frame, from the moment before the race
// scene was loaded: each frame's unscaled step and the time scale it ran at, and the controls
// the player's car read in it. With the clocks, the random source and the stored settings the
// run started from (the header), playing the frames back repeats the race to the last bit,
// whether it was recorded in a window at an uneven frame rate or headless. A few poses of the
// player's car (ten a second) ride along for the ghost; they are not read by the simulation.
//
// Layout (integers little-endian, "varint" = unsigned LEB128, "zigzag" = signed as varint):
//   magic "VMREPLAY", u16 format version, u32 body length, body, u64 FNV-1a of all before it.
//   body: header fields (see ReplayHeader, in declaration order), varint frame count, frames,
//         varint pose count, poses, and from version 2 on varint split count, splits (each the
//         zigzag step in milliseconds from the one before). A version 1 file has no splits.
// A frame starts with a flag byte saying which values changed since the previous frame; only
// those follow. Steps are codes: 0 the virtual frame, 1 a raw double, 2 + n for n real-clock
// ticks. Control values are in steps of 1/kControlSteps (the car's input resolution).
//
// The reader trusts nothing: every length, count and value is checked against its bounds, the
// file against its size limit and checksum, and a failure is one line naming the problem.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"
#include "engine/platform/random.hpp"
#include "velmorine/race/driver_controls.hpp"

namespace velmorine {

struct ReplayHeader {
  static constexpr std::uint16_t kFormatVersion = 2;
  static constexpr std::uint16_t kOldestFormatVersion = 1;

  std::uint64_t contentVersion = 0;  // of the build that recorded it (ContentVersion)
  std::string car;
  int level = 0;           // mission index in the car's group
  int gameType = 4;        // GameManager::GameType of the run (NONE: a mission)
  std::string scene;       // the scene that was loaded
  std::string levelScene;  // the level's own scene (differs on a test track)
  engine::Random::State random;
  engine::Engine::ClockState clock;
  // Stored settings and progress the run read.
  int controlType = 0;  // GameSettings::controlType
  int weather = 0;      // WeatherChoice
  bool esp = true, abs = true, tc = true;
  int levelStars = 0;  // the mission's stars before the run
  int totalStars = 0;  // the total before the run
  bool ratingDone = false;
  // The recorded result, for choosing the best run without playing it.
  std::string result = "unfinished";  // "win", "loss" or "unfinished"
  int stars = 0;
  float timerTime = 0;
  double raceSeconds = 0;
};

struct ReplayFrame {
  double seconds = 0;       // the frame's unscaled step
  float timeScale = 1;      // the time scale the frame ran at
  bool carRead = false;     // the player's car read its controls in this frame
  DriverControls controls;  // what it read (when carRead)
};

// The player's car at a moment of game time since the race started.
struct GhostPose {
  static constexpr float kTimeStep = 0.001f;  // times are kept to the millisecond

  float time = 0;
  engine::Vec3 position;
  engine::Quat rotation;
};

struct Replay {
  ReplayHeader header;
  std::vector<ReplayFrame> frames;
  std::vector<GhostPose> poses;
  // The run's splits (RaceSession::splits), for the pace display; like the poses, not read by
  // the simulation.
  std::vector<float> splits;
};

namespace replay_limits {
inline constexpr std::size_t kMaxFileBytes = 16u << 20;
inline constexpr std::size_t kMaxFrames = 2'000'000;
inline constexpr std::size_t kMaxPoses = 200'000;
inline constexpr std::size_t kMaxSplits = 1000;
inline constexpr std::size_t kMaxName = 64;
inline constexpr int kMaxPresses = 1000;  // one-shot presses in one frame
}  // namespace replay_limits

std::string encodeReplay(const Replay& replay);
// The replay, or nothing with the reason in `error` (one line).
std::optional<Replay> decodeReplay(std::string_view bytes, std::string& error);

// Reads at most kMaxFileBytes; the reason names the file.
std::optional<Replay> readReplayFile(const std::string& path, std::string& error);

}  // namespace velmorine
