/*
 * Names a mission's board and judges a submitted replay for it. checkRun tests the size, the
 * decoding and the header's claims first, and plays the replay back only when they hold. A failed
 * check returns its reason before reproduced is set, and the ranked stars and time come from the
 * playback.
 */
#include "velmorine/online/mission_boards.hpp"

#include "engine/boards/board_names.hpp"
#include "velmorine/driving/replay/best_runs.hpp"
#include "velmorine/driving/replay/replay_runner.hpp"
#include "velmorine/race/game_manager.hpp"

namespace velmorine {

std::string missionBoard(const std::string& car, int level) {
  return car + "/" + std::to_string(level);
}

engine::RunVerdict checkRun(const std::string& replayBytes) {
  engine::RunVerdict v;
  if (replayBytes.size() > engine::kMaxRunBytes) {
    v.reason = "the run is larger than " + std::to_string(engine::kMaxRunBytes) + " bytes";
    return v;
  }
  std::string error;
  std::optional<Replay> replay = decodeReplay(replayBytes, error);
  if (!replay) {
    v.reason = "the replay does not read: " + error;
    return v;
  }
  const ReplayHeader& h = replay->header;
  if (h.gameType != static_cast<int>(GameManager::GameType::NONE)) {
    v.reason = "only missions have boards";
    return v;
  }
  const Level* level = missionLevel(h.car, h.level);
  const std::string board = missionBoard(h.car, h.level);
  if (!level || !engine::validBoardName(board)) {
    v.reason = "no mission " + std::to_string(h.level) + " of car " + h.car.substr(0, 32);
    return v;
  }
  // Set before the remaining checks, so that a later rejection still names its board.
  v.board = board;
  // A run driven on another scene (a test track) would play back fine and mean nothing here.
  if (h.scene != level->scene || h.levelScene != level->scene) {
    v.reason = "the run was not driven on the mission's scene";
    return v;
  }
  if (h.result != "win") {
    v.reason = "the run is not a win";
    return v;
  }
  ReplayRun played = playReplay(*replay);
  if (!played.ok) {
    v.reason = played.error;
    return v;
  }
  // An empty string means that the playback matches the header.
  if (std::string why = playbackMismatch(played, h); !why.empty()) {
    v.reason = why;
    return v;
  }
  v.reproduced = true;
  v.stars = played.summary.stars;
  v.time = played.summary.timerTime;
  const bool countsDown = level->gameTimeLimit > 0;
  // Stars first; then the clock, turned so that lower is better.
  v.rankKey = (3 - v.stars) * 1e6 + (countsDown ? 1e5 - v.time : v.time);
  return v;
}

}  // namespace velmorine
