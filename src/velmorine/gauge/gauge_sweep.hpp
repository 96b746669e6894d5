#pragma once
// A value that runs back and forth between 0 and a maximum at a fixed rate: the preview drivers
// sweep their gauges with it.
namespace velmorine {

struct GaugeSweep {
  float maximum = 1;
  float rate = 1;  // units per second
  float value = 0;
  bool rising = true;

  // Moves by rate × seconds, turning at either end.
  float advance(float seconds);
};

}  // namespace velmorine
