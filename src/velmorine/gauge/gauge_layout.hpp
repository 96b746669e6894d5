#pragma once
// Where a gauge sits on the screen and where its needles point: the pure arithmetic of the
// drawing pass, kept apart so it can be checked without a GUI.
#include <optional>

#include "engine/math/vec.hpp"
#include "velmorine/gauge/speedometer_settings.hpp"

namespace velmorine {

// The dial's top-left corner for an anchor, screen size, dial size and offset. Half the width is
// taken in integer division; the top anchors ignore the y offset, TopLeft ignores the offset
// altogether, and only TopRight keeps a 10-pixel margin. Nothing for a value outside the enum.
std::optional<engine::Vec2> gaugeScreenPosition(GaugePositionEnum anchor, int screenWidth,
                                                int screenHeight, engine::Vec2 size,
                                                engine::Vec2 offset);

// The needle angle in degrees for `value` between 0 and `maxValue` (clamped), moving from
// `minAngle` to `maxAngle`. `maxValue` must not be 0 (the drawing pass replaces 0 by 1).
float needleAngle(float value, float maxValue, float minAngle, float maxAngle);

// The rectangle of a needle image when the GUI is turned around `pivot`: it starts
// `centerDistance` from the pivot along the needle and is centred across it.
struct GaugeRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const GaugeRect&) const = default;
};
GaugeRect needleRect(engine::Vec2 pivot, float centerDistance, engine::Vec2 size);

}  // namespace velmorine
