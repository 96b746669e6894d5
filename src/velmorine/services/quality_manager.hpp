#pragma once
// The persistent render-quality mode and the engine settings applied for it. The mode is stored
// by name under "QualityManager_qualitymode"; a stored text that names no mode reads as HIGH.
// The measured frame rate moves the mode by itself unless the player chose one in the options
// (stored by name under "QualityChoice"; "AUTO", or nothing, lets the frame rate choose).
// The mode last applied is kept by the engine's persistent scene, which lasts for the run: a
// menu that starts again does not apply the same mode twice, and a reset engine forgets it.
#include <optional>
#include <string>

namespace velmorine {

class QualityManager {
 public:
  enum class QualityMode { NONE = 0, LOW = 1, NORMAL = 2, HIGH = 3, SUPER = 4 };

  static constexpr QualityMode defaultMode = QualityMode::HIGH;

  static std::string name(QualityMode mode);
  // The stored mode (default HIGH).
  static QualityMode currentMode();
  static void setCurrentMode(QualityMode mode);

  // The player's mode, or nothing when the frame rate chooses.
  static std::optional<QualityMode> chosenMode();
  // Stores the choice and, for a mode, applies it at once.
  static void setChosenMode(std::optional<QualityMode> mode);
  // A measured frame rate's mode (LOW on a software rasteriser), unless the player chose one: then
  // the player's mode.
  static QualityMode modeFor(QualityMode measured);

  // Sends "quality_" + the stored mode's name, then applies that mode.
  static void setQualitySettings();
  // Applies `mode` unless it is already applied: modes 1..4 set anti-aliasing off, their
  // anisotropic filtering and shadows off; every mode is then stored.
  static void setQualitySettings(QualityMode mode);
};

}  // namespace velmorine
