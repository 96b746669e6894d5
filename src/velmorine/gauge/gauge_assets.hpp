#pragma once
// Textures and skins for gauge documents from the game's resource store: textures are
// assets/textures/NAME.png, skins assets/skins/NAME.json. A file that is there under the name but
// does not load as its kind counts as a resource of the wrong kind.
#include "velmorine/gauge/gauge_document.hpp"

namespace velmorine {

class GaugeAssets : public GaugeAssetSource {
 public:
  GaugeAssetLookup<engine::Texture> texture(const std::string& name) override;
  GaugeAssetLookup<engine::GuiSkin> skin(const std::string& name) override;

  // The one instance the gauges use.
  static GaugeAssets& shared();
};

}  // namespace velmorine
