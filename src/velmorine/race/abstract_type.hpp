#pragma once
// The rules of one race. GameManager creates one mode object per race from the level's gameType
// word and hands it each race event with the race's session; the mode updates the session's
// counts, clock and progress text and answers with a verdict, which GameManager carries out
// (doWinAction, doDeathAction). A mode never calls back. It keeps counting after the race has
// ended; GameManager absorbs late results.
//
// Position words: "checkpoint", "finish", "securitypoint". Any other word is ignored by every mode.
#include <string_view>

namespace velmorine {

class RaceSession;

// What a race event decided: nothing yet, a win, or a loss on time.
enum class RaceVerdict { None, Win, TimeOut };

class AbstractType {
 public:
  virtual ~AbstractType() = default;

  int passedLapsCount = 0;              // laps completed (also read by the security points)
  int passedSecurityPositionCount = 0;  // security-point events since the last counted lap

  // Called once, right after creation.
  virtual void gameStart(RaceSession& race) { (void)race; }
  virtual RaceVerdict checkWin(const RaceSession& race) {
    (void)race;
    return RaceVerdict::None;
  }
  // The count-down reached 0.
  virtual RaceVerdict timerFinished(RaceSession& race) {
    (void)race;
    return RaceVerdict::None;
  }
  // A checkpoint became active.
  virtual void registerCheckpoint(RaceSession& race) { (void)race; }
  virtual RaceVerdict enterPositionEvent(RaceSession& race, std::string_view info) {
    (void)race;
    (void)info;
    return RaceVerdict::None;
  }
  // Stars of a win, 1..3.
  virtual int calculateLevelStars(const RaceSession& race) {
    (void)race;
    return 3;
  }
  // A win of this mode ends the race through the online race controller (which tells the other
  // player) rather than directly.
  virtual bool winsThroughController() const { return false; }

 protected:
  // checkPointInfo "0/needed", needed being the level's neededCheckpointsCount.
  static void writeStartProgress(RaceSession& race);
  // The lap rule shared by the lap and online modes: two or more security-point events make the
  // next "finish" a lap, which plays the checkpoint sound, counts, writes the progress, checks
  // the win and, unless that won or the race had ended, adds the level's time bonus.
  RaceVerdict lapPositionEvent(RaceSession& race, std::string_view info);
  // The star rule of the timed modes, from the time left on the clock.
  static int timedLevelStars(const RaceSession& race);
};

}  // namespace velmorine
