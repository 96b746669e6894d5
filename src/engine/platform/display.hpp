#pragma once
// The window the game shows in, as far as the player's options reach it: its size and whether it
// fills the screen. A window run installs a control for its window; headless runs have none, and
// then every call does nothing and `available()` is false. Main thread only.
namespace engine {

class DisplayControl {
 public:
  virtual ~DisplayControl() = default;
  // Window size in screen points (what the player calls the window size).
  virtual void windowSize(int& width, int& height) const = 0;
  virtual void setWindowSize(int width, int height) = 0;
  virtual bool fullscreen() const = 0;
  virtual void setFullscreen(bool on) = 0;
};

class Display {
 public:
  // The control of the running window (it must outlive its installation), or null to remove it.
  static void install(DisplayControl* control);
  static bool available();
  // 0 x 0 without a window.
  static void windowSize(int& width, int& height);
  // Sizes below kMinWidth x kMinHeight or above kMaxWidth x kMaxHeight are refused (false).
  static bool setWindowSize(int width, int height);
  static bool fullscreen();
  static void setFullscreen(bool on);

  static constexpr int kMinWidth = 320, kMinHeight = 240, kMaxWidth = 7680, kMaxHeight = 4320;
};

}  // namespace engine
