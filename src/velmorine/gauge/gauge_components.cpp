/*
 * Connects the gauge components to scene data. SpeedometerUI gets a reader that copies plain
 * settings directly and sends its textures and skin through resourceField, which resolves names
 * with the shared GaugeAssets. The other components are registered by name alone.
 */
#include "velmorine/gauge/gauge_components.hpp"

#include <string>

#include "engine/core/component_registry.hpp"
#include "velmorine/gauge/gauge_assets.hpp"
#include "velmorine/gauge/gauge_preview.hpp"
#include "velmorine/gauge/speedometer_control.hpp"
#include "velmorine/gauge/speedometer_ui.hpp"

namespace velmorine {
namespace {

// A resource field in scene data is its name; a name that finds nothing leaves it unset.
template <class T>
void resourceField(engine::FieldReader& f, const char* name, GaugeResource<T>& out,
                   GaugeAssetLookup<T> (GaugeAssetSource::*find)(const std::string&)) {
  // An absent field leaves the resource as it was, whereas an empty name clears it.
  if (!f.has(name)) return;
  std::string value;
  f.field(name, value);
  if (value.empty()) {
    out.clear();
    return;
  }
  // The member pointer names a virtual function of the base class, so the call still reaches the
  // GaugeAssets override. It lets one helper serve both textures and skins.
  GaugeAssetLookup<T> found = (GaugeAssets::shared().*find)(value);
  if (found.wrongKind) {
    f.fail("\"" + std::string(name) + "\": \"" + value + "\" is a resource of another kind");
    // The previous resource stays in place when the name belongs to another kind.
    return;
  }
  out.set(value, found.asset);
}

void readSpeedometerUI(SpeedometerUI& c, engine::FieldReader& f) {
  // The position is read through an int and cast back afterwards. It starts from the component's
  // current value, so that is what gets written back unless the reader replaces it.
  int position = static_cast<int>(c.GaugePosition);
  // These are the scene field names, and they differ in places from the keys of a gauge document:
  // EnableRPM here is EnableRpm there. Some settings, such as Depth, Speed, RPM, Gear and the two
  // that concern loading from a file, can be set here but are not members of a gauge document.
  f.field("LoadSettingsFromFile", c.LoadSettingsFromFile)
      .field("ConfigurationAsset", c.ConfigurationAsset)
      .field("ControlName", c.ControlName)
      .field("Depth", c.Depth)
      .field("GaugeSize", c.GaugeSize)
      .field("GaugePosition", position)
      .field("GaugePositionOffset", c.GaugePositionOffset)
      .field("SpeedoCapSize", c.SpeedoCapSize)
      .field("SpeedoNeedleSize", c.SpeedoNeedleSize)
      .field("SpeedoNeedleOffset", c.SpeedoNeedleOffset)
      .field("SpeedoNeedleCenterDistance", c.SpeedoNeedleCenterDistance)
      .field("SpeedoNeedleMinValueAngle", c.SpeedoNeedleMinValueAngle)
      .field("SpeedoNeedleMaxValueAngle", c.SpeedoNeedleMaxValueAngle)
      .field("SpeedoNeedleMaxValue", c.SpeedoNeedleMaxValue)
      .field("EnableRPM", c.EnableRPM)
      .field("RPMCapSize", c.RPMCapSize)
      .field("RPMNeedleSize", c.RPMNeedleSize)
      .field("RPMNeedleOffset", c.RPMNeedleOffset)
      .field("RPMNeedleCenterDistance", c.RPMNeedleCenterDistance)
      .field("RPMNeedleMinValueAngle", c.RPMNeedleMinValueAngle)
      .field("RPMNeedleMaxValueAngle", c.RPMNeedleMaxValueAngle)
      .field("RPMNeedleMaxValue", c.RPMNeedleMaxValue)
      .field("ShowSpeedText", c.ShowSpeedText)
      .field("Speed", c.Speed)
      .field("SpeedTextOffset", c.SpeedTextOffset)
      .field("ShowSpeedUnitText", c.ShowSpeedUnitText)
      .field("SpeedUnitText", c.SpeedUnitText)
      .field("SpeedUnitTextOffset", c.SpeedUnitTextOffset)
      .field("ShowRPMText", c.ShowRPMText)
      .field("RPM", c.RPM)
      .field("RPMTextOffset", c.RPMTextOffset)
      .field("ShowGearText", c.ShowGearText)
      .field("Gear", c.Gear)
      .field("GearTextOffset", c.GearTextOffset);
  c.GaugePosition = static_cast<GaugePositionEnum>(position);
  // Resources follow the plain settings, and each one is resolved on its own, so a name that finds
  // nothing affects only its own field.
  resourceField(f, "GaugeDial", c.GaugeDial, &GaugeAssetSource::texture);
  resourceField(f, "SpeedoCapTexture", c.SpeedoCapTexture, &GaugeAssetSource::texture);
  resourceField(f, "SpeedoNeedleTexture", c.SpeedoNeedleTexture, &GaugeAssetSource::texture);
  resourceField(f, "RPMCapTexture", c.RPMCapTexture, &GaugeAssetSource::texture);
  resourceField(f, "RPMNeedleTexture", c.RPMNeedleTexture, &GaugeAssetSource::texture);
  resourceField(f, "SpeedoSkin", c.SpeedoSkin, &GaugeAssetSource::skin);
}

}  // namespace

void registerGaugeComponents() {
  // The quoted names are the ones files use for these components, so changing one breaks the files
  // that mention it.
  engine::ComponentRegistry::add<SpeedometerUI>("SpeedometerUI", readSpeedometerUI);
  engine::ComponentRegistry::add<SpeedometerControl>("SpeedometerControl");
  engine::ComponentRegistry::add<SpeedometerUITest>("SpeedometerUITest");
  engine::ComponentRegistry::add<SpeedometerUITest3Way>("SpeedometerUITest3Way");
  engine::ComponentRegistry::add<SpeedometerUIVehicleConnector>("SpeedometerUIVehicleConnector");
}

}  // namespace velmorine
