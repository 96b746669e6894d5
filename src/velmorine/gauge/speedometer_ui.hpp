#pragma once
// A dial gauge drawn in the GUI pass: dial, main needle (speed), optional second needle (engine
// speed), caps over the needle pivots and up to four labels. Its settings (SpeedometerSettings)
// come from the scene and, when `LoadSettingsFromFile` is set, from the configuration text
// resource `ConfigurationAsset` when the gauge first becomes active.
#include <optional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/gui/gui.hpp"
#include "velmorine/gauge/gauge_document.hpp"
#include "velmorine/gauge/speedometer_settings.hpp"

namespace velmorine {

class SpeedometerUI : public engine::Component, public SpeedometerSettings {
 public:
  using GaugePositionEnum =
      velmorine::GaugePositionEnum;  // SpeedometerUI::GaugePositionEnum::TopRight

  // The size of the space the gauge is laid out in (the screen, or its area scaled to the
  // configured size), taken when first active and again when it changes, and the dial's top-left.
  int _screenHeight = 0;
  int _screenWidth = 0;
  float _gaugePositionX = 0;
  float _gaugePositionY = 0;

  // The screen rectangle the gauge is laid out in (GUI pixels, top-left origin): the dial with its
  // offset is scaled to fill as much of it as it can and anchored inside it. Empty: the whole
  // screen at the configured size. The race display keeps it clear of the car and the controls.
  engine::Rect screenArea{};

  // Captures the screen size, loads the configuration when asked to, places the gauge.
  void start() override;
  // The drawing pass; nothing without a skin and a dial.
  void onGui() override;

  // Applies the configuration resource to the settings and places the gauge. Without a
  // configuration asset nothing happens; a document whose "GaugePosition" is "" only warns; a bad
  // member stops the load there (logged), keeping the members read before it, without placing.
  void loadJSONData();
  // The configuration resource with the current settings written into it; nothing without a
  // configuration asset or when the resource has no "SpeedometerUIData" object (warned).
  std::optional<GaugeJson> buildJSONData();
  // loadJSONData, then placing. The gauge has one configuration resource, ConfigurationAsset,
  // whatever file is named.
  void LoadUITeemplate(const std::string& TemplateDataFile);
  // Places the dial from anchor, size and offset; nothing without a dial or for an unknown anchor.
  void RefreshScreenPosition();

  // How the latest load went (Loaded after a full load), for tools and tests.
  const GaugeLoadResult& lastLoad() const { return lastLoad_; }

 private:
  std::optional<GaugeJson> readConfiguration();
  // Re-reads the space the gauge is laid out in; places the gauge again when its size changed.
  void followScreen();
  GaugeLoadResult lastLoad_;
  float scale_ = 1;
  engine::Vec2 origin_{};
};

}  // namespace velmorine
