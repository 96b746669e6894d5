/*
 * Looks up gauge textures and skins by name and tells three outcomes apart: loaded, absent, and
 * present but not loadable as the wanted kind. The file search runs only after a failed load,
 * because only then is the distinction needed.
 */
#include "velmorine/gauge/gauge_assets.hpp"

#include "engine/core/resources.hpp"
#include "engine/gui/gui_skin.hpp"
#include "engine/gui/texture.hpp"

namespace velmorine {

GaugeAssetLookup<engine::Texture> GaugeAssets::texture(const std::string& name) {
  if (const engine::Texture* t = engine::Texture::load(name)) return {t, false};
  return {nullptr, engine::Resources::findAsset("textures/" + name + ".png").has_value()};
}

GaugeAssetLookup<engine::GuiSkin> GaugeAssets::skin(const std::string& name) {
  if (const engine::GuiSkin* s = engine::GuiSkin::load(name)) return {s, false};
  return {nullptr, engine::Resources::findAsset("skins/" + name + ".json").has_value()};
}

GaugeAssets& GaugeAssets::shared() {
  static GaugeAssets assets;
  return assets;
}

}  // namespace velmorine
