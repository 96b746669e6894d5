#include "velmorine/gauge/gauge_sweep.hpp"

#include <cmath>

namespace velmorine {

float GaugeSweep::advance(float seconds) {
  if (maximum <= 0 || rate <= 0 || !(seconds > 0)) return value;
  // Fold the travel into one up-and-down period, so a long step still lands inside the range.
  const float period = 2 * maximum;
  float travel = std::fmod(rate * seconds, period);
  float position = rising ? value : period - value;  // where we are on the period
  position = std::fmod(position + travel, period);
  rising = position < maximum;
  value = rising ? position : period - position;
  return value;
}

}  // namespace velmorine
