#pragma once
// Freezing and releasing game time (the pause and result popups), the clock's text format, and a
// small game-time stopwatch.
#include <string>

namespace velmorine {

class TimerUtil {
 public:
  // Time scale 0: game time, physics steps and scheduled calls stop; frames go on.
  static void pause();
  // Time scale back to 1.
  static void release();
  static void stopTime();
  // "mm:ss", or "h:mm:ss" from one hour on (hours unpadded): 65.7 -> "01:05",
  // 3725 -> "1:02:05". Negative times, which the clock never shows, read "00:00".
  static std::string timeToString(float time);

  // Stopwatch end time in game time; 0 means not running.
  float timerStopTime = 0;
  // Starts the stopwatch for timerTime seconds unless it is running; true when started.
  bool startTimer(float timerTime);
  // True (and stopped) once game time is past the end time; a stopwatch never started counts as
  // finished.
  bool isTimeFinished();
  void reset() { timerStopTime = 0; }
};

}  // namespace velmorine
