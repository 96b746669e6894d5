#pragma once
// The two rules that bind a car to the game: the tuning of the vehicle physics from the selected
// car's ratings, and the pedal rule that turns pedal values and the car's speed into throttle
// and brake.
#include <optional>
#include <string_view>

#include "engine/vehicle/vehicle_types.hpp"
#include "velmorine/catalogue/vehicle.hpp"

namespace velmorine {

// Vehicle-physics settings in newtons and metres per second.
struct CarTuning {
  float maxBrakeForce = 0;       // 3000 x brakes + 2500
  float slipBrakeForce = 0;      // 1000 x brakes + 1000
  float maxDriveForce = 0;       // 3300 x engine + 4500, +800 at an engine rating of exactly 1
  float slipDriveForce = 0;      // 2000 x engine + 2500, +1000 at an engine rating of exactly 1
  float maxForwardSpeed = 0;     // 65 x speed + 5
  float maxReverseSpeed = 0;     // 20 x speed + 5
  float centerOfMassOffset = 0;  // height offset: 0.184 - 0.1 x controls
  std::optional<float> centerOfMassPosition;  // 0.5 in jump levels; otherwise the car's own
};

// `levelGameType` is the current level's gameType word ("jump" lowers the centre of mass).
CarTuning tuningFor(const Vehicle& car, std::string_view levelGameType);

// `base` (the car template's settings) with the tuning's forces, speeds and centre of mass laid
// over it; the wheels, springs and the rest stay the template's.
engine::VehicleTuning withCarTuning(engine::VehicleTuning base, const CarTuning& t);

struct PedalCommand {
  float throttle = 0;  // -1..1, negative drives backwards
  float brake = 0;     // 0..1
};

// `forward` and `reverse` are the pedal values (0..1), `speed` the car's signed forward speed.
// Rolling forward: gas is throttle and reverse brakes. Otherwise the reverse pedal drives
// backwards; the gas pedal first brakes a car rolling backwards, then drives forward.
PedalCommand pedalRule(float forward, float reverse, float speed);

}  // namespace velmorine
