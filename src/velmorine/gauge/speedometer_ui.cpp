/*
 * Draws a dial gauge from its settings and live values. start() takes the screen size, loads the
 * configuration if asked to and places the dial; from then on onGui() draws it, after
 * followScreen() has checked the space it has. Placing and drawing are separate:
 * RefreshScreenPosition() works in the gauge's own pixels, and scale_ and origin_ carry the result
 * to the screen through the GUI matrix. Loading and building both start from readConfiguration(),
 * which fetches and parses the text resource on each call.
 */
#include "velmorine/gauge/speedometer_ui.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/gui/gui.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/gauge/gauge_assets.hpp"
#include "velmorine/gauge/gauge_layout.hpp"
#include "velmorine/gauge/gauge_values.hpp"
#include "velmorine/gauge/speedometer_ui_helper.hpp"

namespace velmorine {
namespace {

engine::Rect toRect(GaugeRect r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

void SpeedometerUI::start() {
  // Taken before the load, since a full load already places the dial from these two values.
  _screenHeight = engine::Engine::instance().screenHeight();
  _screenWidth = engine::Engine::instance().screenWidth();
  if (LoadSettingsFromFile) loadJSONData();
  RefreshScreenPosition();
}

// Fits the dial and its offset into screenArea and expresses that area in the gauge's own pixels.
// With an area of 300 by 200, a 100 by 100 dial and an offset of 1 each way, extent is 102 by 102,
// scale_ is the smaller of 2.94 and 1.96, and the layout space becomes 153 by 102.
void SpeedometerUI::followScreen() {
  const engine::Engine& e = engine::Engine::instance();
  float w = float(e.screenWidth()), h = float(e.screenHeight());
  scale_ = 1;
  origin_ = {};
  // Room for the offset on either side: anchors move the dial by it one way or the other.
  const engine::Vec2 extent{GaugeSize.x + 2 * std::abs(GaugePositionOffset.x),
                            GaugeSize.y + 2 * std::abs(GaugePositionOffset.y)};
  if (screenArea.w > 0 && screenArea.h > 0 && extent.x > 0 && extent.y > 0) {
    scale_ = std::min(screenArea.w / extent.x, screenArea.h / extent.y);
    origin_ = {screenArea.x, screenArea.y};
    w = screenArea.w / scale_;
    h = screenArea.h / scale_;
  }
  const int width = int(std::lround(w)), height = int(std::lround(h));
  // Only the size counts here: an area that moves without changing size is followed through
  // origin_ when drawing.
  if (width == _screenWidth && height == _screenHeight) return;
  _screenWidth = width;
  _screenHeight = height;
  RefreshScreenPosition();
}

std::optional<GaugeJson> SpeedometerUI::readConfiguration() {
  std::string text = SpeedometerUIHelper::ReadJSONFile(ConfigurationAsset);
  if (text.empty()) return std::nullopt;  // already warned
  GaugeParseResult parsed = parseGaugeDocument(text);
  if (!parsed.document) {
    engine::log::error("Gauge configuration " + ConfigurationAsset + ".txt: " + parsed.error);
  }
  return std::move(parsed.document);
}

void SpeedometerUI::loadJSONData() {
  if (ConfigurationAsset.empty()) return;
  // Reset before reading, so that a resource that cannot be read or parsed does not leave the
  // previous load's result in lastLoad().
  lastLoad_ = GaugeLoadResult{};
  std::optional<GaugeJson> document = readConfiguration();
  if (!document) return;
  lastLoad_ = applyGaugeDocument(*document, *this, GaugeAssets::shared());
  switch (lastLoad_.status) {
    case GaugeLoadStatus::Loaded: RefreshScreenPosition(); break;
    case GaugeLoadStatus::EmptyPosition: engine::log::warning(kGaugeEmptyWarning); break;
    case GaugeLoadStatus::NoData:
    case GaugeLoadStatus::Stopped:
      engine::log::error(
          "Gauge configuration " + ConfigurationAsset + ".txt: " + lastLoad_.message +
          (lastLoad_.status == GaugeLoadStatus::Stopped ? "; the load stopped there" : ""));
      break;
  }
}

std::optional<GaugeJson> SpeedometerUI::buildJSONData() {
  if (ConfigurationAsset.empty()) return std::nullopt;
  // The resource is the template the current settings are written into, so a missing or unparsable
  // one leaves nothing to build.
  std::optional<GaugeJson> templateDocument = readConfiguration();
  std::optional<GaugeJson> built;
  if (templateDocument) built = buildGaugeDocument(*templateDocument, *this);
  if (!built) engine::log::warning(kGaugeImproperWarning);
  return built;
}

void SpeedometerUI::LoadUITeemplate(const std::string& /*TemplateDataFile*/) {
  loadJSONData();
  // loadJSONData() places the dial only after a full load; this call also places it when the load
  // stopped partway, using the members read so far.
  RefreshScreenPosition();
}

void SpeedometerUI::RefreshScreenPosition() {
  if (!GaugeDial) return;
  auto position = gaugeScreenPosition(GaugePosition, _screenWidth, _screenHeight, GaugeSize,
                                      GaugePositionOffset);
  if (!position) return;
  _gaugePositionX = position->x;
  _gaugePositionY = position->y;
}

void SpeedometerUI::onGui() {
  using engine::Gui;
  if (!SpeedoSkin || !GaugeDial) return;
  // Has to come before the position is read below, because a changed layout size moves the dial.
  followScreen();
  Gui::setSkin(SpeedoSkin.asset);
  Gui::setDepth(Depth);
  // Drawn in the gauge's own pixels, scaled and moved into its area; rotations turn about
  // pivots mapped the same way.
  const engine::Mat3 placed =
      Gui::matrix() * engine::Mat3::translation(origin_) * engine::Mat3::scale(scale_);
  Gui::setMatrix(placed);
  auto turn = [&](float degrees, engine::Vec2 pivot) {
    Gui::rotateAroundPivot(degrees, placed.apply(pivot));
  };

  const engine::Vec2 p{_gaugePositionX, _gaugePositionY};
  const engine::Vec2 centre = p + GaugeSize * 0.5f;
  auto label = [&](engine::Vec2 offset, const std::string& text, const char* style) {
    Gui::label({p.x + offset.x, p.y + offset.y, 100, 20}, text, style);
  };

  Gui::drawTexture({p.x, p.y, GaugeSize.x, GaugeSize.y}, GaugeDial.asset);
  if (ShowGearText) label(GearTextOffset, Gear, "GearText");
  if (ShowSpeedText) label(SpeedTextOffset, gauge_values::writeRounded(Speed), "SpeedoText");
  if (ShowSpeedUnitText) label(SpeedUnitTextOffset, SpeedUnitText, "UnitText");

  if (SpeedoNeedleTexture) {
    // Restoring this matrix undoes the needle's rotation but keeps the placement, so the cap is
    // drawn unturned.
    const engine::Mat3 saved = Gui::matrix();
    // A zero maximum is replaced in the setting itself, so the 1 stays and buildJSONData() works
    // from it too.
    if (SpeedoNeedleMaxValue == 0) SpeedoNeedleMaxValue = 1;
    const engine::Vec2 pivot = SpeedoNeedleOffset + centre;
    turn(needleAngle(Speed, SpeedoNeedleMaxValue, SpeedoNeedleMinValueAngle,
                     SpeedoNeedleMaxValueAngle),
         pivot);
    Gui::drawTexture(toRect(needleRect(pivot, SpeedoNeedleCenterDistance, SpeedoNeedleSize)),
                     SpeedoNeedleTexture.asset);
    Gui::setMatrix(saved);
    if (SpeedoCapTexture) {
      const engine::Vec2 corner = pivot - SpeedoCapSize * 0.5f;
      Gui::drawTexture({corner.x, corner.y, SpeedoCapSize.x, SpeedoCapSize.y},
                       SpeedoCapTexture.asset);
    }
  }

  if (!EnableRPM) return;
  if (ShowRPMText) label(RPMTextOffset, gauge_values::writeRounded(RPM), "RPMText");
  if (RPMNeedleMaxValue == 0) RPMNeedleMaxValue = 1;
  const engine::Mat3 saved = Gui::matrix();
  const engine::Vec2 pivot2 = RPMNeedleOffset + centre;
  turn(needleAngle(RPM, RPMNeedleMaxValue, RPMNeedleMinValueAngle, RPMNeedleMaxValueAngle), pivot2);
  if (RPMNeedleTexture) {
    Gui::drawTexture(toRect(needleRect(pivot2, RPMNeedleCenterDistance, RPMNeedleSize)),
                     RPMNeedleTexture.asset);
  }
  Gui::setMatrix(saved);
  if (RPMCapTexture) {
    // Centred by the image's own size halved in whole pixels, drawn at the configured size.
    const engine::Texture* cap = RPMCapTexture.asset;
    // NOLINTBEGIN(bugprone-integer-division)
    const float x = pivot2.x - static_cast<float>(cap->width() / 2);
    // An image 25 pixels high is moved up by 12, not 12.5.
    const float y = pivot2.y - static_cast<float>(cap->height() / 2);
    // NOLINTEND(bugprone-integer-division)
    Gui::drawTexture({x, y, RPMCapSize.x, RPMCapSize.y}, cap);
  }
}

}  // namespace velmorine
