/*
 * Keeps one session that asks a server for mission boards, sends won runs and holds the latest
 * view of each board. Requests go out from ask() and submit(), onEvents() services the connection,
 * and replies reach the callbacks set in the constructor. Those fill views_, ghosts_ and
 * submission_, which readers poll instead of waiting. After a submission the same board is asked
 * for again a few times, and answered() compares the player's row with the remembered result to
 * tell when the run is listed.
 */
#include "velmorine/online/board_session.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/boards/board_names.hpp"
#include "engine/core/engine.hpp"
#include "engine/net/network_types.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/monotonic_clock.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/online/mission_boards.hpp"
#include "velmorine/online/online_rules.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/player_options.hpp"

namespace velmorine {
namespace {

constexpr const char* kPlayerKey = "playerKey";
// After a submission the board is asked again at these delays, to show the run once checked.
constexpr double kAskAgainAfter[] = {2, 5, 10};

BoardSession*& current() {
  static BoardSession* session = nullptr;
  return session;
}

// Rounds to whole tenths before splitting, so a carry reaches the minutes: 62.3 seconds is 623
// tenths and gives "1:02.3", while 59.96 becomes 600 tenths and gives "1:00.0". Negative times
// show as "0:00.0".
std::string clockText(float seconds) {
  const long tenths = std::max(0L, std::lround(double(seconds) * 10));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld:%02ld.%ld", tenths / 600, (tenths / 10) % 60,
                tenths % 10);
  return buffer;
}

}  // namespace

BoardSession::BoardSession() {
  client_.onBoard = [this](const engine::msg::BoardReply& r) { answered(r); };
  client_.onRun = [this](const engine::FetchedRun& r) { fetched(r); };
  client_.onReceipt = [this](const engine::msg::RunReceipt& r) {
    // A code of 0 only means the run was taken for checking; the final word comes from answered().
    submission_ = r.code == 0 ? "YOUR RUN IS BEING CHECKED" : "RUN NOT TAKEN: " + r.message;
  };
}

BoardSession* BoardSession::active() { return current(); }

BoardSession& BoardSession::start() {
  if (!current()) {
    current() = new BoardSession();
    // The engine has to know the session for onEvents() to run, but the session is still deleted
    // here, in shutdown().
    engine::Engine::instance().addModule(current());
  }
  return *current();
}

void BoardSession::shutdown() {
  if (!current()) return;
  // A run sent just before the end still goes out (a quit right after a win), for a moment.
  for (const double until = engine::monotonicSeconds() + kFlushSeconds;
       current()->client_.busy() && engine::monotonicSeconds() < until;) {
    // This loop holds up the caller, so it has to service the connection itself for busy() to end.
    current()->client_.service();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Removed before the delete, so the engine is not left with a pointer to a dead module.
  engine::Engine::instance().removeModule(current());
  delete current();
  current() = nullptr;
}

// A stored key that fails the check is replaced, and the new one is saved at once so that later
// calls return the same key.
std::string BoardSession::playerKey() {
  std::string key = engine::Preferences::getString(kPlayerKey);
  if (engine::validPlayerKey(key)) return key;
  key = engine::makePlayerKey();
  engine::Preferences::setString(kPlayerKey, key);
  return key;
}

bool BoardSession::connect() {
  if (client_.connect(kOnlineVersion, engine::defaultServerAddress())) return true;
  engine::log::warning("leaderboards: " + client_.failure());
  return false;
}

void BoardSession::ask(const std::string& board) {
  if (!PlayerOptions::boardsEnabled()) {
    views_[board] = BoardView{};
    return;
  }
  BoardView& view = views_[board];
  // A board that was answered before keeps its state and rows while it is asked again, so the
  // display does not fall back to "asking". The time limit in onEvents() and a failed reply act
  // only on Asking, so they leave such a board alone too.
  if (view.state != BoardView::State::Answered) view.state = BoardView::State::Asking;
  askedAt_[board] = engine::monotonicSeconds();
  if (!connect()) {
    view.state = BoardView::State::NoServer;
    view.problem = client_.failure();
    return;
  }
  client_.queryBoard(board, playerKey(), kTopRows);
  // The ghost run is requested only until one is held for this board; later calls refresh just the
  // rows.
  if (PlayerOptions::ghostFromBoard() && !ghosts_.contains(board)) client_.fetchRun(board, 1);
}

const BoardView& BoardSession::view(const std::string& board) const {
  // Static because a reference is returned; a board never asked for reads as Off.
  static const BoardView off;
  auto it = views_.find(board);
  return it == views_.end() ? off : it->second;
}

void BoardSession::submit(const Replay& replay) {
  const ReplayHeader& h = replay.header;
  if (!PlayerOptions::boardsEnabled() || h.result != "win" ||
      h.gameType != static_cast<int>(GameManager::GameType::NONE) || replay.frames.empty())
    return;
  const std::string bytes = encodeReplay(replay);
  if (bytes.size() > engine::kMaxRunBytes) {
    submission_ = "RUN TOO LONG FOR THE BOARD";
    return;
  }
  if (!connect()) {
    submission_ = "NO LEADERBOARD SERVER ANSWERED";
    return;
  }
  submission_ = "SENDING YOUR RUN...";
  client_.submitRun(playerKey(), PlayerOptions::playerName(), bytes);
  const std::string board = missionBoard(h.car, h.level);
  // Remembered so that answered() can recognise this run in the player's own row. A second
  // submission overwrites it, so only the latest run is followed.
  submittedBoard_ = board;
  submittedTime_ = h.timerTime;
  submittedStars_ = h.stars;
  // A run sent at second 100 has its board asked for again at 102, 105 and 110, from onEvents().
  for (double after : kAskAgainAfter)
    askAgain_.push_back({engine::monotonicSeconds() + after, board});
}

std::vector<GhostPose> BoardSession::boardGhost(const std::string& car, int level) const {
  auto it = ghosts_.find(missionBoard(car, level));
  return it == ghosts_.end() ? std::vector<GhostPose>{} : it->second;
}

void BoardSession::answered(const engine::msg::BoardReply& reply) {
  // A reply without a board name is a failed connection: every board still asking has no answer.
  for (auto& [board, view] : views_) {
    if (!reply.board.empty() && board != reply.board) continue;
    if (reply.code == 0) {
      view.state = BoardView::State::Answered;
      view.entries = reply.entries;
      view.top = reply.top;
      view.own = reply.own;
      // Time and stars must both equal what was sent; a row holding another result of the player
      // leaves the submission text as it is.
      if (board == submittedBoard_ && view.own && view.own->time == submittedTime_ &&
          view.own->stars == submittedStars_)
        submission_ = "YOUR RUN IS ON THE BOARD";
    } else if (view.state == BoardView::State::Asking) {
      view.state = BoardView::State::NoServer;
      view.problem =
          client_.failure().empty() ? "the server keeps no leaderboards" : client_.failure();
    }
  }
}

void BoardSession::fetched(const engine::FetchedRun& run) {
  if (run.code != 0 || run.bytes.empty()) return;
  std::string error;
  std::optional<Replay> replay = decodeReplay(run.bytes, error);
  // The board's run is only a look for the ghost; one that does not read or belongs to another
  // mission is left out.
  if (!replay || missionBoard(replay->header.car, replay->header.level) != run.board) {
    engine::log::warning("leaderboards: the best run of " + run.board + " is not usable" +
                         (error.empty() ? "" : ": " + error));
    return;
  }
  ghosts_[run.board] = std::move(replay->poses);
}

void BoardSession::onEvents() {
  client_.service();
  const double t = engine::monotonicSeconds();
  // A reply that comes after the limit still replaces NoServer, because answered() takes a code of
  // 0 in any state.
  for (auto& [board, view] : views_)
    if (view.state == BoardView::State::Asking && t - askedAt_[board] > kAnswerSeconds) {
      view.state = BoardView::State::NoServer;
      view.problem = "no answer in time";
    }
  // Due boards are gathered first and asked for afterwards, so ask() does not run while askAgain_
  // is being edited.
  std::vector<std::string> due;
  std::erase_if(askAgain_, [&](const auto& entry) {
    if (entry.first > t) return false;
    due.push_back(entry.second);
    return true;
  });
  for (const std::string& board : due) ask(board);
}

std::string boardText(const BoardView& view, bool countsDown) {
  using State = BoardView::State;
  switch (view.state) {
    case State::Off: return "LEADERBOARD OFF (SEE OPTIONS)";
    case State::Asking: return "LEADERBOARD: ASKING THE SERVER...";
    case State::NoServer: return "LEADERBOARD: NO SERVER ANSWERED";
    case State::Answered: break;
  }
  if (view.entries == 0) return "LEADERBOARD: NO TIMES YET";
  // With 12 entries and the player third, the heading ends "YOU ARE #3 OF 12"; with one entry and
  // no own row it ends "1 TIME, NONE OF YOURS YET". Each row in top then adds a line, with at most
  // three asterisks for its stars.
  std::string text = "LEADERBOARD: ";
  text += view.own
              ? "YOU ARE #" + std::to_string(view.own->rank) + " OF " + std::to_string(view.entries)
              : std::to_string(view.entries) + (view.entries == 1 ? " TIME" : " TIMES") +
                    ", NONE OF YOURS YET";
  // The server checked the names; a name that is not valid here still shows as nobody's.
  for (const engine::msg::BoardRow& row : view.top)
    text += "\n" + std::to_string(row.rank) + "  " +
            (engine::validPlayerName(row.playerName) ? row.playerName : "?") + "  " +
            clockText(row.time) + (countsDown ? " LEFT  " : "  ") +
            std::string(std::min<std::size_t>(row.stars, 3), '*');
  return text;
}

}  // namespace velmorine
