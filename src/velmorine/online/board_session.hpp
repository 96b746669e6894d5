#pragma once
// The game's side of the verified leaderboards, for the whole program: a board connection of its
// own to the configured server (see engine::BoardClient), serviced every frame without blocking.
// With the "boards" option on, a won mission goes up to its board once it was kept (the server
// checks it before it is listed), and the loading page and the win popup ask for the mission's
// board: the player's rank and the top five. A board that gets no answer within a few seconds
// reads as "no server answered"; nothing ever waits for it, so no race is delayed. With the
// "ghostBoard" option the best verified run of the board is fetched as well, for the ghost.
//
// The player is known to the server by a random key made once per installation (stored as
// "playerKey") and shown by the chosen name; neither means anything else.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_module.hpp"
#include "engine/net/board_client.hpp"
#include "velmorine/driving/replay/ghost_car.hpp"
#include "velmorine/driving/replay/replay_file.hpp"

namespace velmorine {

struct BoardView {
  enum class State { Off, Asking, Answered, NoServer };
  State state = State::Off;
  std::string problem;  // NoServer: why, in a few words
  std::uint32_t entries = 0;
  std::vector<engine::msg::BoardRow> top;
  std::optional<engine::msg::BoardRow> own;
};

class BoardSession : public engine::EngineModule, public GhostSource {
 public:
  static constexpr double kAnswerSeconds = 4;  // an answer later than this is "no answer"
  static constexpr int kTopRows = 5;
  static constexpr double kFlushSeconds = 2;  // shutdown waits this long for answers due

  // The game's one session, made and added to the engine by start() (the play command); tools
  // and headless checks of runs never start one, so nothing they run goes to the network.
  static BoardSession& start();
  static BoardSession* active();
  // Stops and removes the session (the end of the program, tests), after the answers due have
  // come or kFlushSeconds passed.
  static void shutdown();

  static std::string playerKey();

  // Asks for the board (again, if asked before); a no-op with the option off.
  void ask(const std::string& board);
  const BoardView& view(const std::string& board) const;
  // Submits a kept run when it is a won mission and the option is on.
  void submit(const Replay& replay);
  // The last word on a submitted run ("" before any): sent, waiting for its check, refused, or on
  // the board (the player's row shows its result).
  const std::string& submission() const { return submission_; }
  // The poses of the board's best run of the car's mission, when one was fetched.
  std::vector<GhostPose> boardGhost(const std::string& car, int level) const override;

  void onEvents() override;

 private:
  BoardSession();
  bool connect();
  void answered(const engine::msg::BoardReply& reply);
  void fetched(const engine::FetchedRun& run);

  engine::BoardClient client_;
  std::map<std::string, BoardView> views_;
  std::map<std::string, double> askedAt_;
  std::map<std::string, std::vector<GhostPose>> ghosts_;
  std::vector<std::pair<double, std::string>> askAgain_;  // after a submission, while it is checked
  std::string submission_;
  std::string submittedBoard_;  // the board the last run went up to, and its claimed result
  float submittedTime_ = 0;
  int submittedStars_ = 0;
};

// The board as the loading page and the win popup show it: a heading with the player's rank and
// up to five lines "1  NAME  1:02.3  ***" (the clock as the race ended: "0:28.3 LEFT" on a
// mission that counts down).
std::string boardText(const BoardView& view, bool countsDown);

}  // namespace velmorine
