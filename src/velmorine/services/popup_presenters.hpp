#pragma once
// Window presentations of the services: the full-screen interstitial (a house ad for the maker's
// other games, closed by a tap, a key or after a few seconds) and the rating prompt (title, text
// and the three buttons "Rate", "NO", "Do Later"; the menu's back key is "Do Later"). Both live on
// the persistent services object, draw in the GUI pass and take taps by their screen rectangles.
// Headless runs install neither: the ad is recorded by the ad service and the prompt request by the
// log.
//
// The interstitial presenter shows the ads of the NativeController on its own object.
#include <string>

#include "engine/core/component.hpp"
#include "engine/gui/gui.hpp"
#include "velmorine/services/ad_service.hpp"

namespace velmorine {

class InterstitialPresenter : public engine::Component {
 public:
  static constexpr float kShowSeconds = 5;
  // True while an ad of the persistent services object covers the screen: game time is held
  // (engine::Time::setHeld) and taps and keys go to the ad.
  static bool isShowing();
  // True in the frame a tap or key closed that ad: it belongs to the ad, not to what is under it.
  static bool tapClosedThisFrame();

  void awake() override;
  void onDestroy() override;
  void update() override;
  void onGui() override;

 private:
  static InterstitialPresenter* running();
  HouseAd ad_;
  float shownAt_ = -1;
  bool showing_ = false;
  long closedByTapInFrame_ = -1;
};

class RatePromptPresenter : public engine::Component {
 public:
  enum class Choice { Rate, No, Later };
  // True while the prompt of the persistent services object is open.
  static bool isShowing();
  bool isOpen() const { return open_; }
  void open() { open_ = true; }
  // Carries out a button: "Rate" opens the store page and sets the flag, "NO" sets the flag,
  // "Do Later" only closes.
  void choose(Choice choice);
  // The three buttons' rectangles for a screen size (pixels, top-left origin).
  static engine::Rect buttonRect(Choice choice, float screenW, float screenH);

  void awake() override;
  void onDestroy() override;
  void update() override;
  void onGui() override;

 private:
  bool open_ = false;
};

// Loads a scene once, `delay` seconds after it first becomes active (the first scene uses it to
// go on to the menu).
class SceneLauncher : public engine::Component {
 public:
  std::string sceneName = "menu";
  float delay = 0;
  void start() override;
};

}  // namespace velmorine
