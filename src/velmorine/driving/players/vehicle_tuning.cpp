/*
 * Turns car ratings into physics settings and pedal values into throttle and brake. tuningFor
 * computes the numbers and withCarTuning lays them over a template's settings; pedalRule stands
 * apart and keeps no state between calls.
 */
#include "velmorine/driving/players/vehicle_tuning.hpp"

namespace velmorine {

CarTuning tuningFor(const Vehicle& car, std::string_view levelGameType) {
  CarTuning t;
  t.maxBrakeForce = 3000.0f * car.brakes + 2500.0f;
  t.slipBrakeForce = 1000.0f * car.brakes + 1000.0f;
  // The bonus is a step, not a ramp: a rating of 1 gives 3300 + 4500 + 800 = 8600, while 0.9 gives
  // 7470.
  t.maxDriveForce = 3300.0f * car.engine + 4500.0f + (car.engine == 1.0f ? 800.0f : 0.0f);
  t.slipDriveForce = 2000.0f * car.engine + 2500.0f + (car.engine == 1.0f ? 1000.0f : 0.0f);
  t.maxForwardSpeed = 65.0f * car.speed + 5.0f;
  t.maxReverseSpeed = 20.0f * car.speed + 5.0f;
  t.centerOfMassOffset = 0.184f - 0.1f * car.controls;
  if (levelGameType == "jump") t.centerOfMassPosition = 0.5f;
  return t;
}

engine::VehicleTuning withCarTuning(engine::VehicleTuning base, const CarTuning& t) {
  base.maxBrakeForce = t.maxBrakeForce;
  base.slipBrakeForce = t.slipBrakeForce;
  base.maxDriveForce = t.maxDriveForce;
  base.slipDriveForce = t.slipDriveForce;
  base.maxForwardSpeed = t.maxForwardSpeed;
  base.maxReverseSpeed = t.maxReverseSpeed;
  base.centerOfMassHeightOffset = t.centerOfMassOffset;
  if (t.centerOfMassPosition) base.centerOfMassPosition = *t.centerOfMassPosition;
  return base;
}

PedalCommand pedalRule(float forward, float reverse, float speed) {
  if (speed > 0.1f) return {forward, reverse};
  // Tested before the gas, so with both pedals pressed at a standstill the car reverses.
  if (reverse > 0.1f) return {-reverse, 0.0f};
  if (forward > 0.1f) {
    // At speed -2 with the gas at 0.5 this brakes by 0.5; from -0.1 upwards the gas drives.
    if (speed < -0.1f) return {0.0f, forward};
    return {forward, 0.0f};
  }
  return {0.0f, 0.0f};
}

}  // namespace velmorine
