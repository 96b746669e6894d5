#pragma once
// One car of the showroom: its ratings (0..1) that tune the physics and fill the showroom bars,
// the total stars that unlock it and the speed gauge style shown in the race.
#include <string>

namespace velmorine {

struct Vehicle {
  Vehicle() = default;
  Vehicle(int id, std::string name);
  Vehicle(int id, std::string name, float engine, float speed, float brakes, float controls);

  int id = 0;          // position in the catalogue, 0..8
  std::string name;    // also names the car's level group and its star keys
  float engine = 0;    // drive force rating
  float speed = 0;     // top-speed rating
  float brakes = 0;    // brake rating
  float controls = 0;  // handling rating: height of the centre of mass
  int minStarsToUnlock = 0;
  int speedometer = 0;  // gauge style: 1, 3, 4 pick those gauges, anything else gauge 2
};

}  // namespace velmorine
