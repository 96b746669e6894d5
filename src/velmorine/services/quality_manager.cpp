#include "velmorine/services/quality_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/render/render_settings.hpp"
#include "velmorine/services/native_controller.hpp"

namespace velmorine {

namespace {
constexpr const char* kKey = "QualityManager_qualitymode";
constexpr const char* kChoiceKey = "QualityChoice";

struct AppliedQuality {
  QualityManager::QualityMode mode = QualityManager::QualityMode::NONE;
};

QualityManager::QualityMode& appliedMode() {
  engine::Scene& persistent = engine::Engine::instance().persistentScene();
  AppliedQuality* applied = persistent.service<AppliedQuality>();
  return (applied ? *applied : persistent.emplaceService<AppliedQuality>()).mode;
}
}  // namespace

std::string QualityManager::name(QualityMode mode) {
  switch (mode) {
    case QualityMode::NONE: return "NONE";
    case QualityMode::LOW: return "LOW";
    case QualityMode::NORMAL: return "NORMAL";
    case QualityMode::HIGH: return "HIGH";
    case QualityMode::SUPER: return "SUPER";
  }
  return std::to_string(static_cast<int>(mode));
}

QualityManager::QualityMode QualityManager::currentMode() {
  std::string stored = engine::Preferences::getString(kKey, name(defaultMode));
  for (int i = 0; i <= 4; ++i)
    if (stored == name(static_cast<QualityMode>(i))) return static_cast<QualityMode>(i);
  return defaultMode;  // a text the game never writes
}

void QualityManager::setCurrentMode(QualityMode mode) {
  appliedMode() = mode;
  engine::Preferences::setString(kKey, name(mode));
}

std::optional<QualityManager::QualityMode> QualityManager::chosenMode() {
  const std::string stored = engine::Preferences::getString(kChoiceKey, "AUTO");
  for (int i = 1; i <= 4; ++i)
    if (stored == name(static_cast<QualityMode>(i))) return static_cast<QualityMode>(i);
  return std::nullopt;  // "AUTO", or a text the game never writes
}

void QualityManager::setChosenMode(std::optional<QualityMode> mode) {
  engine::Preferences::setString(kChoiceKey, mode ? name(*mode) : "AUTO");
  if (mode) setQualitySettings(*mode);
}

QualityManager::QualityMode QualityManager::modeFor(QualityMode measured) {
  if (auto chosen = chosenMode()) return *chosen;
  // The menu's frame rate says little about a race on a software rasteriser: there every pixel
  // of per-pixel lighting is shaded on the CPU, so the frame time follows the mode, not the menu.
  if (engine::RenderSettings::softwareRenderer()) return QualityMode::LOW;
  return measured;
}

void QualityManager::setQualitySettings() {
  // The player's choice is the stored mode from now on (applied just below).
  if (auto chosen = chosenMode()) engine::Preferences::setString(kKey, name(*chosen));
  NativeController::trackEvent("quality_" + name(currentMode()));
  setQualitySettings(currentMode());
}

void QualityManager::setQualitySettings(QualityMode mode) {
  if (mode == appliedMode()) return;
  int m = static_cast<int>(mode);
  if (m >= 1 && m <= 4) {
    engine::RenderSettings::setAntiAliasing(0);
    engine::RenderSettings::setAnisotropicFiltering(
        mode == QualityMode::LOW      ? engine::AnisotropicFiltering::Disable
        : mode == QualityMode::NORMAL ? engine::AnisotropicFiltering::Enable
                                      : engine::AnisotropicFiltering::ForceEnable);
    engine::RenderSettings::setShadows(false);
    // What the world costs to draw: the lower modes light per vertex and start from a lower render
    // scale; every mode lets dynamic resolution hold the frame time on a slow machine.
    engine::RenderSettings::setVertexLighting(mode <= QualityMode::NORMAL);
    engine::RenderSettings::setRenderScale(mode == QualityMode::LOW      ? 0.5f
                                           : mode == QualityMode::NORMAL ? 0.75f
                                                                         : 1.0f);
    engine::RenderSettings::setDynamicResolution(true, mode == QualityMode::LOW ? 0.375f : 0.5f);
    // LOW draws the world less far: most of a city's triangles lie in the far, heavily fogged
    // half of the fog, each a pixel or two at a low render scale.
    engine::RenderSettings::setViewDistance(mode == QualityMode::LOW ? 0.6f : 1.0f);
  }
  setCurrentMode(mode);
}

}  // namespace velmorine
