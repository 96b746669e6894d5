#pragma once
// The rules of one race. GameManager creates one mode object per race from the level's gameType
// word, forwards the race events to it, and the mode decides by calling doWinAction or
// doDeathAction back. A mode keeps counting after the race has ended; GameManager absorbs late
// results.
//
// Position words: "checkpoint", "finish", "securitypoint". Any other word is ignored by every mode.
#include <string_view>

namespace velmorine {

class AbstractType {
 public:
  virtual ~AbstractType() = default;

  int passedLapsCount = 0;              // laps completed (also read by the security points)
  int passedSecurityPositionCount = 0;  // security-point events since the last counted lap
  bool isGoodTime = true;               // set at creation; nothing reads it

  // Called once, right after creation.
  virtual void gameStart() {}
  virtual void checkWin() {}
  // The count-down reached 0.
  virtual void timerFinished() {}
  // A checkpoint became active.
  virtual void registerCheckpoint() {}
  virtual void enterPositionEvent(std::string_view info) { (void)info; }
  // Stars of a win, 1..3.
  virtual int calculateLevelStars() { return 3; }

 protected:
  // Writes checkPointInfo as "count/target".
  static void writeProgress(int count, int target);
  // checkPointInfo "0/needed", needed being the current level's neededCheckpointsCount.
  static void writeStartProgress();
  // The lap rule shared by the lap and online modes: two or more security-point events make the
  // next "finish" a lap, which plays the checkpoint sound, counts, writes the progress, checks
  // the win and, unless the race ended, adds the level's time bonus.
  void lapPositionEvent(std::string_view info);
  // The star rule of the timed modes, from the time left on the clock.
  static int timedLevelStars();
};

}  // namespace velmorine
