#pragma once
// A car of the catalogue on a proving ground: its template, tuned as the player's car is for a
// race, driven headless on a flat plate of one surface. Measures what the missions are fitted to:
// the top speed on the road and off it, and how fast a coasting car slows. Resets the engine's
// scene (call between races, never during one).
#include <string>

namespace velmorine {

struct CarProving {
  bool ok = false;
  std::string error;
  float topSpeed = 0;   // m/s, flat out on the surface for 60 s
  float coastLoss = 0;  // road only: m/s lost in the first second off the throttle from 30 m/s
};

// `surface`: a name of engine::surfaceMaterialNamed ("road", "sand", ...).
CarProving proveCar(const std::string& car, const std::string& surface);

}  // namespace velmorine
