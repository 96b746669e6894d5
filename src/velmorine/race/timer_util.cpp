/*
 * Helpers on top of engine time: pausing through the time scale, clock text, and a single deadline
 * in timerStopTime, where 0 means that no timer is set.
 */
#include "velmorine/race/timer_util.hpp"

#include <cmath>

#include "engine/core/time.hpp"

namespace velmorine {
namespace {

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

void TimerUtil::pause() {
  if (engine::Time::timeScale() != 0) engine::Time::setTimeScale(0);
}

void TimerUtil::release() {
  if (engine::Time::timeScale() != 1) engine::Time::setTimeScale(1);
}

void TimerUtil::stopTime() { engine::Time::setTimeScale(0); }

std::string TimerUtil::timeToString(float time) {
  int minutes = static_cast<int>(std::floor(time / 60.0f));
  // A negative time floors to minute -1 or lower.
  if (minutes < 0) return "00:00";
  const int seconds = static_cast<int>(std::floor(std::fmod(time, 60.0f)));
  std::string hours;
  if (minutes > 59) {
    // For 3725 seconds minutes is 62, so h becomes 1, the remaining 125 seconds give 2 minutes,
    // and the text is "1:02:05".
    const int h = static_cast<int>(std::floor(time / 3600.0f));
    minutes = static_cast<int>(std::floor((time - 3600.0f * static_cast<float>(h)) / 60.0f));
    hours = std::to_string(h) + ":";
  }
  return hours + twoDigits(minutes) + ":" + twoDigits(seconds);
}

bool TimerUtil::startTimer(float timerTime) {
  // A pending timer is not restarted; isTimeFinished has to return true first.
  if (timerStopTime != 0) return false;
  timerStopTime = engine::Time::time() + timerTime;
  return true;
}

bool TimerUtil::isTimeFinished() {
  if (engine::Time::time() > timerStopTime) {
    timerStopTime = 0;
    return true;
  }
  return false;
}

}  // namespace velmorine
