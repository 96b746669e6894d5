/*
 * Computes gauge geometry from its arguments alone, keeping no state: the dial's corner for a
 * screen anchor, a needle's angle for a value, and the needle's rectangle before the GUI is
 * turned.
 */
#include "velmorine/gauge/gauge_layout.hpp"

namespace velmorine {

std::optional<engine::Vec2> gaugeScreenPosition(GaugePositionEnum anchor, int screenWidth,
                                                int screenHeight, engine::Vec2 size,
                                                engine::Vec2 offset) {
  const float w = static_cast<float>(screenWidth);
  const float h = static_cast<float>(screenHeight);
  // Half the width in whole pixels, so centred gauges sit on a pixel column.
  const float halfW = static_cast<float>(screenWidth / 2);  // NOLINT(bugprone-integer-division)
  switch (anchor) {
    // Offsets are subtracted, so a positive x moves the dial left: width 1920, dial 200 and offset
    // 20 give x = 1690.
    case GaugePositionEnum::TopRight: return engine::Vec2{w - size.x - offset.x - 10, 10};
    case GaugePositionEnum::TopLeft: return engine::Vec2{0, 0};
    case GaugePositionEnum::TopCenter: return engine::Vec2{halfW - 0.5f * size.x - offset.x, 0};
    case GaugePositionEnum::BottomRight:
      return engine::Vec2{w - size.x - offset.x, h - size.y - offset.y};
    case GaugePositionEnum::BottomLeft: return engine::Vec2{0, h - size.y - offset.y};
    case GaugePositionEnum::BottomCenter:
      return engine::Vec2{halfW - 0.5f * size.x - offset.x, h - size.y - offset.y};
  }
  return std::nullopt;
}

float needleAngle(float value, float maxValue, float minAngle, float maxAngle) {
  // Value 60 of 240 gives t = 0.25, which between -30 and 210 degrees is 30. A minAngle above
  // maxAngle simply turns the needle the other way.
  float t = engine::clamp01(value / maxValue);
  return minAngle + (maxAngle - minAngle) * t;
}

// Pivot (100, 100), distance 10 and size 50 by 8 give a corner at (110, 96).
GaugeRect needleRect(engine::Vec2 pivot, float centerDistance, engine::Vec2 size) {
  return {pivot.x + centerDistance, pivot.y - 0.5f * size.y, size.x, size.y};
}

}  // namespace velmorine
