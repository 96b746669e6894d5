/*
 * Holds one process-wide weather choice, which starts as Roll and stays until set again.
 */
#include "velmorine/driving/session/race_choices.hpp"

namespace velmorine {
namespace {
WeatherChoice& choice() {
  static WeatherChoice value = WeatherChoice::Roll;
  return value;
}
}  // namespace

void setWeatherChoice(WeatherChoice value) { choice() = value; }
WeatherChoice weatherChoice() { return choice(); }

}  // namespace velmorine
