#pragma once
// The stored settings of a dial gauge: every field a configuration document can set, plus the
// depth and the live values the feeder writes each frame. `SpeedometerUI` inherits them, so the
// field names are the gauge's own (`gauge.GaugeSize`, `gauge.EnableRPM`).
#include <string>
#include <utility>

#include "engine/math/vec.hpp"

namespace engine {
class Texture;
class GuiSkin;
}  // namespace engine

namespace velmorine {

// Screen corner or edge a gauge is anchored to. Values outside 0..5 can be stored (a document may
// name any integer); they leave the screen position unchanged.
enum class GaugePositionEnum : int {
  TopRight = 0,
  TopLeft = 1,
  TopCenter = 2,
  BottomRight = 3,
  BottomLeft = 4,
  BottomCenter = 5,
};

// A texture or skin chosen by resource name. It counts as set only when the resource was found;
// the name is what the writer saves.
template <class T>
struct GaugeResource {
  std::string name;
  const T* asset = nullptr;

  bool isSet() const { return asset != nullptr; }
  explicit operator bool() const { return isSet(); }
  void clear() {
    name.clear();
    asset = nullptr;
  }
  void set(std::string resourceName, const T* resource) {
    if (resource == nullptr) {
      clear();
      return;
    }
    name = std::move(resourceName);
    asset = resource;
  }
};

using GaugeTexture = GaugeResource<engine::Texture>;
using GaugeSkin = GaugeResource<engine::GuiSkin>;

// Defaults are those of a freshly added gauge. Sizes, offsets and positions are screen pixels;
// angles are degrees, 0 pointing right, positive turning clockwise on screen.
struct SpeedometerSettings {
  bool LoadSettingsFromFile = true;
  std::string ConfigurationAsset;  // text resource name; "" means none
  std::string ControlName;
  int Depth = 0;
  engine::Vec2 GaugeSize{100, 100};
  GaugePositionEnum GaugePosition = GaugePositionEnum::TopRight;
  engine::Vec2 GaugePositionOffset{1, 1};
  GaugeTexture GaugeDial;
  GaugeTexture SpeedoCapTexture;
  engine::Vec2 SpeedoCapSize{5, 5};
  GaugeTexture SpeedoNeedleTexture;
  engine::Vec2 SpeedoNeedleSize{5, 10};  // x along the needle, y across it
  engine::Vec2 SpeedoNeedleOffset{0, 0};
  float SpeedoNeedleCenterDistance = 90;
  float SpeedoNeedleMinValueAngle = -210;
  float SpeedoNeedleMaxValueAngle = 30;
  float SpeedoNeedleMaxValue = 240;
  bool EnableRPM = true;
  GaugeTexture RPMCapTexture;
  engine::Vec2 RPMCapSize{5, 5};
  GaugeTexture RPMNeedleTexture;
  engine::Vec2 RPMNeedleSize{5, 30};
  engine::Vec2 RPMNeedleOffset{0, 0};
  float RPMNeedleCenterDistance = 58;
  float RPMNeedleMinValueAngle = -210;
  float RPMNeedleMaxValueAngle = 30;
  float RPMNeedleMaxValue = 8000;
  bool ShowSpeedText = true;
  float Speed = 0;
  engine::Vec2 SpeedTextOffset{72, 113};
  bool ShowSpeedUnitText = true;
  std::string SpeedUnitText = "Km/h";
  engine::Vec2 SpeedUnitTextOffset{72, 113};
  bool ShowRPMText = true;
  float RPM = 0;
  engine::Vec2 RPMTextOffset{72, 140};
  bool ShowGearText = true;
  std::string Gear = "0";
  engine::Vec2 GearTextOffset{72, 84};
  GaugeSkin SpeedoSkin;
};

}  // namespace velmorine
