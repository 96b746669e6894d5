/*
 * Reads and writes the player's choices in the preferences and passes those that act at once on to
 * the audio and the display. Getters check what they read or fall back to a default, so a damaged
 * preference does no more than lose its value. Setters store first and then apply. restore()
 * applies the stored choices in one go, and rememberDisplay() works the other way, from display to
 * preference.
 */
#include "velmorine/services/player_options.hpp"

#include <cmath>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/boards/board_names.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/display.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "velmorine/catalogue/key_bindings.hpp"

namespace velmorine {
namespace {

constexpr const char* kMaster = "MasterVolume";
constexpr const char* kMusic = "MusicVolume";
constexpr const char* kEffects = "EffectsVolume";
constexpr const char* kWidth = "WindowWidth";
constexpr const char* kHeight = "WindowHeight";
constexpr const char* kFullscreen = "Fullscreen";
constexpr const char* kGhostBoard = "ghostBoard";
constexpr const char* kBoards = "boards";
constexpr const char* kPlayerName = "playerName";

}  // namespace

float PlayerOptions::volume(std::string_view key, float fallback) {
  if (!engine::Preferences::hasKey(key)) return fallback;
  const float v = engine::Preferences::getFloat(key, fallback);
  // NaN and infinity are refused along with numbers outside 0..1; the stored value itself is left
  // as it is.
  if (std::isfinite(v) && v >= 0 && v <= 1) return v;
  engine::log::warning("Preference \"" + std::string(key) + "\" holds " + std::to_string(v) +
                       ", which is no volume (0..1); using " + std::to_string(fallback));
  return fallback;
}

// Out-of-range values are clamped, 1.3 to 1, but a NaN has no nearest volume and leaves the old
// one stored.
void PlayerOptions::storeVolume(std::string_view key, float v) {
  if (!std::isfinite(v)) return;
  engine::Preferences::setFloat(key, v < 0 ? 0 : v > 1 ? 1 : v);
}

float PlayerOptions::masterVolume() { return volume(kMaster, 1); }
float PlayerOptions::musicVolume() { return volume(kMusic, kDefaultMusicVolume); }
float PlayerOptions::effectsVolume() { return volume(kEffects, 1); }

void PlayerOptions::setMasterVolume(float v) {
  storeVolume(kMaster, v);
  // Reads the volume back rather than using v, so the audio gets the clamped value, or the old one
  // when v was refused.
  engine::Audio::setMasterVolume(masterVolume());
}

void PlayerOptions::setMusicVolume(float v) {
  storeVolume(kMusic, v);
  engine::Audio::setBusVolume(engine::AudioBus::Music, musicVolume());
}

void PlayerOptions::setEffectsVolume(float v) {
  storeVolume(kEffects, v);
  engine::Audio::setBusVolume(engine::AudioBus::Effects, effectsVolume());
}

// Needs both keys and a size within the display's limits; on false, width and height are left
// untouched.
bool PlayerOptions::windowSize(int& width, int& height) {
  if (!engine::Preferences::hasKey(kWidth) || !engine::Preferences::hasKey(kHeight)) return false;
  const int w = engine::Preferences::getInt(kWidth), h = engine::Preferences::getInt(kHeight);
  using D = engine::Display;
  if (w < D::kMinWidth || h < D::kMinHeight || w > D::kMaxWidth || h > D::kMaxHeight) {
    engine::log::warning("Preferences \"WindowWidth\" and \"WindowHeight\" hold " +
                         std::to_string(w) + "x" + std::to_string(h) +
                         ", which no window can take; keeping the window's own size");
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool PlayerOptions::setWindowSize(int width, int height) {
  using D = engine::Display;
  if (width < D::kMinWidth || height < D::kMinHeight || width > D::kMaxWidth ||
      height > D::kMaxHeight)
    return false;
  engine::Preferences::setInt(kWidth, width);
  engine::Preferences::setInt(kHeight, height);
  // A chosen window size ends fullscreen; otherwise restore() would go back to it at the next
  // start.
  engine::Preferences::setInt(kFullscreen, 0);
  engine::Display::setWindowSize(width, height);
  return true;
}

bool PlayerOptions::fullscreen() { return engine::Preferences::getInt(kFullscreen, 0) == 1; }

void PlayerOptions::setFullscreen(bool on) {
  engine::Preferences::setInt(kFullscreen, on ? 1 : 0);
  engine::Display::setFullscreen(on);
}

bool PlayerOptions::ghostShown() { return engine::Preferences::getInt(kGhostKey, 1) != 0; }

void PlayerOptions::setGhostShown(bool shown) {
  engine::Preferences::setInt(kGhostKey, shown ? 1 : 0);
}

bool PlayerOptions::ghostFromBoard() { return engine::Preferences::getInt(kGhostBoard, 0) == 1; }

void PlayerOptions::setGhostFromBoard(bool fromBoard) {
  engine::Preferences::setInt(kGhostBoard, fromBoard ? 1 : 0);
}

// Until the player has chosen, boards are on exactly when a server is configured; a stored choice
// wins over that.
bool PlayerOptions::boardsEnabled() {
  const bool serverConfigured = !engine::Settings::get("server", "").empty();
  return engine::Preferences::getInt(kBoards, serverConfigured ? 1 : 0) == 1;
}

void PlayerOptions::setBoardsEnabled(bool on) { engine::Preferences::setInt(kBoards, on ? 1 : 0); }

std::string PlayerOptions::playerName() {
  std::string name = engine::Preferences::getString(kPlayerName, kDefaultPlayerName);
  return engine::validPlayerName(name) ? name : kDefaultPlayerName;
}

// Returns the reason a name is refused, with the old name kept, or an empty string once it is
// stored.
std::string PlayerOptions::setPlayerName(std::string_view name) {
  std::string problem = engine::playerNameProblem(name);
  if (problem.empty()) engine::Preferences::setString(kPlayerName, name);
  return problem;
}

void PlayerOptions::restore(bool keepWindowSize) {
  engine::Audio::setMasterVolume(masterVolume());
  engine::Audio::setBusVolume(engine::AudioBus::Music, musicVolume());
  engine::Audio::setBusVolume(engine::AudioBus::Effects, effectsVolume());
  KeyBindings::apply();
  // Audio and keys are applied above this line, so they are restored in runs without a window too.
  if (!engine::Display::available()) return;
  int w = 0, h = 0;
  // The size is set before fullscreen, so that both stored choices are applied.
  if (!keepWindowSize && windowSize(w, h)) engine::Display::setWindowSize(w, h);
  if (fullscreen()) engine::Display::setFullscreen(true);
}

void PlayerOptions::rememberDisplay() {
  if (!engine::Display::available()) return;
  const bool on = engine::Display::fullscreen();
  // Writes only on a difference, since this is called every frame.
  if (on != fullscreen()) engine::Preferences::setInt(kFullscreen, on ? 1 : 0);
}

}  // namespace velmorine
