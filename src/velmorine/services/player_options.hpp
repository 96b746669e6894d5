#pragma once
// The player's sound and window choices, stored in the preference store and restored at start:
// "MasterVolume", "MusicVolume", "EffectsVolume" (floats 0..1, default 1, 0.6 for the music),
// "WindowWidth" and "WindowHeight" (ints, the window size in points), "Fullscreen" (int, 1 on),
// "ghost" (int, 0 hides the best run's ghost car; shown otherwise), "ghostBoard" (int, 1: the
// ghost is the best verified run of the mission's leaderboard when one was fetched), "boards"
// (int, 1: finished missions go up to the leaderboards and the boards are shown; by default on
// when a server is configured), "playerName" (the name shown beside the player's times).
// Each setter stores and applies at once. A stored value out of its range is logged once when
// read and the default used instead. Main thread only.
#include <string>
#include <string_view>

namespace velmorine {

class PlayerOptions {
 public:
  static constexpr float kDefaultMusicVolume = 0.6f;

  static float masterVolume();
  static float musicVolume();
  static float effectsVolume();
  static void setMasterVolume(float volume);
  static void setMusicVolume(float volume);
  static void setEffectsVolume(float volume);

  // The stored window size; false when none is stored (or it is unusable).
  static bool windowSize(int& width, int& height);
  // Stores and applies a window size (and leaves fullscreen); false for a size the window
  // cannot take (see engine::Display), which is neither stored nor applied.
  static bool setWindowSize(int width, int height);
  static bool fullscreen();
  static void setFullscreen(bool on);
  static constexpr const char* kGhostKey = "ghost";
  static bool ghostShown();
  static void setGhostShown(bool shown);
  static bool ghostFromBoard();
  static void setGhostFromBoard(bool fromBoard);

  static bool boardsEnabled();
  static void setBoardsEnabled(bool on);
  static constexpr const char* kDefaultPlayerName = "Driver";
  // The stored name, or kDefaultPlayerName when none (or an invalid one) is stored.
  static std::string playerName();
  // Stores a valid name; otherwise stores nothing and says why, in a few words.
  static std::string setPlayerName(std::string_view name);

  // At start: the volumes to the sound output, the key bindings to the input, and, with a window,
  // fullscreen and (unless `keepWindowSize`, a size given on the command line) the window size.
  static void restore(bool keepWindowSize = false);
  // Stores the fullscreen state when the player switched it outside the options (F11).
  static void rememberDisplay();

 private:
  static float volume(std::string_view key, float fallback);
  static void storeVolume(std::string_view key, float volume);
};

}  // namespace velmorine
