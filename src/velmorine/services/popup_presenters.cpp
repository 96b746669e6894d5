/*
 * Draws the interstitial ad and the rating prompt and turns taps and keys into their answers. Each
 * presenter installs a callback in awake(), on the ad service or on RateUsUtil, and removes it in
 * onDestroy(). The callback only sets state; update() then handles input and closes the window,
 * and onGui() draws while it is open. An open ad also holds game time, so each way of ending it
 * must release that hold. SceneLauncher, at the end, is a separate delayed scene load.
 */
#include "velmorine/services/popup_presenters.hpp"

#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/url_opener.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/rate_us_util.hpp"

namespace velmorine {
namespace {

// The first touch that began this frame, in GUI coordinates (top-left origin).
bool tapThisFrame(engine::Vec2& guiPoint) {
  for (int i = 0; i < engine::Input::touchCount(); ++i) {
    engine::Touch t = engine::Input::touch(i);
    if (t.phase == engine::TouchPhase::Began) {
      // Touch positions count y from the bottom, so y is flipped: on a screen 720 high, a touch at
      // y 700 becomes 20.
      guiPoint = {t.position.x,
                  static_cast<float>(engine::Engine::instance().screenHeight()) - t.position.y};
      return true;
    }
  }
  return false;
}

// Breaks a text at the space nearest its middle, for a box that is narrower than the text.
std::string wrapInTwo(const std::string& text) {
  // For "a b c" the middle is index 2 and the spaces at 1 and 3 are equally near; the strict
  // comparison keeps the first. The casts to long keep the differences signed. A text without
  // spaces comes back unchanged.
  std::size_t best = std::string::npos;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == ' ' &&
        (best == std::string::npos ||
         std::abs(static_cast<long>(i) - static_cast<long>(text.size() / 2)) <
             std::abs(static_cast<long>(best) - static_cast<long>(text.size() / 2))))
      best = i;
  if (best == std::string::npos) return text;
  std::string out = text;
  out[best] = '\n';
  return out;
}

bool inside(engine::Rect r, engine::Vec2 p) {
  return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

}  // namespace

// ---- interstitial ----

InterstitialPresenter* InterstitialPresenter::running() {
  // Only the persistent scene is searched, so a presenter in another scene does not count as
  // showing.
  return engine::Engine::instance().persistentScene().findComponent<InterstitialPresenter>();
}

bool InterstitialPresenter::isShowing() {
  const InterstitialPresenter* p = running();
  return p && p->showing_;
}

bool InterstitialPresenter::tapClosedThisFrame() {
  const InterstitialPresenter* p = running();
  // Comparing frame numbers lets the answer expire by itself in the next frame, with no flag to
  // reset.
  return p && p->closedByTapInFrame_ == engine::Time::frameCount();
}

void InterstitialPresenter::awake() {
  if (engine::Engine::instance().headless()) return;
  NativeController* services = gameObject().getComponent<NativeController>();
  if (!services) {
    engine::log::warning("InterstitialPresenter on \"" + gameObject().name() +
                         "\" has no NativeController beside it; no ad is drawn");
    return;
  }
  // The callback captures this, so it must not outlive the component; onDestroy() removes it.
  services->ads().service().setPresenter([this](const HouseAd& ad) {
    ad_ = ad;
    // Unscaled time is used because game time is held while the ad shows.
    shownAt_ = engine::Time::unscaledTime();
    showing_ = true;
    engine::Time::setHeld(true);
  });
}

void InterstitialPresenter::onDestroy() {
  if (NativeController* services = gameObject().getComponent<NativeController>())
    services->ads().service().setPresenter(nullptr);
  // Destroying the object in the middle of an ad would otherwise leave game time held.
  if (showing_) engine::Time::setHeld(false);
  showing_ = false;
}

void InterstitialPresenter::update() {
  if (!showing_) return;
  engine::Vec2 p;
  // Input is tested before the timer, so a tap in the frame the time runs out still counts as a
  // tap. A close by the timer records no frame, as there is no input to keep from the screen
  // underneath.
  if (tapThisFrame(p) || !engine::Input::pressedInputs().empty()) {
    showing_ = false;
    closedByTapInFrame_ = engine::Time::frameCount();
  } else if (engine::Time::unscaledTime() - shownAt_ >= kShowSeconds) {
    showing_ = false;
  }
  if (!showing_) engine::Time::setHeld(false);
}

void InterstitialPresenter::onGui() {
  if (!showing_) return;
  auto& e = engine::Engine::instance();
  float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  engine::Gui::setSkin(engine::GuiSkin::load("services"));
  engine::Gui::setDepth(-100);
  engine::Gui::box({0, 0, w, h}, "");
  engine::Gui::label({0, h * 0.3f, w, 80}, ad_.title, "adTitle");
  engine::Gui::label({0, h * 0.45f, w, 50}, ad_.body, "adBody");
  engine::Gui::label({0, h * 0.8f, w, 30}, "Tap or press a key to continue", "adHint");
}

// ---- rating prompt ----

bool RatePromptPresenter::isShowing() {
  const auto* p = engine::Engine::instance().persistentScene().findComponent<RatePromptPresenter>();
  return p && p->open_;
}

void RatePromptPresenter::awake() {
  if (engine::Engine::instance().headless()) return;
  // Captures this as well, so onDestroy() has to clear the presenter.
  RateUsUtil::setPresenter([this] { open(); });
}

void RatePromptPresenter::onDestroy() {
  if (!engine::Engine::instance().headless()) RateUsUtil::setPresenter(nullptr);
}

engine::Rect RatePromptPresenter::buttonRect(Choice choice, float w, float h) {
  float bw = 160, bh = 48, y = h * 0.5f + 70, gap = 20;
  // The row is 3 * 160 + 2 * 20 = 520 wide and centred: at a width of 1280 the buttons start at
  // 380, 560 and 740.
  float x0 = w * 0.5f - (3 * bw + 2 * gap) * 0.5f;
  // The order on screen is Rate, Later, No, which differs from the order of the enum.
  int i = choice == Choice::Rate ? 0 : choice == Choice::Later ? 1 : 2;
  return {x0 + i * (bw + gap), y, bw, bh};
}

void RatePromptPresenter::choose(Choice choice) {
  if (choice == Choice::Rate) {
    engine::UrlOpener::open(RateUsUtil::rateUrl);
    RateUsUtil::setRatingDone();
  } else if (choice == Choice::No) {
    RateUsUtil::setRatingDone();
  }
  // Later reaches this line without setting the flag, so isRatingDone() is not changed by it.
  open_ = false;
}

void RatePromptPresenter::update() {
  if (!open_) return;
  if (engine::Input::controlPressed("MenuBack")) {
    choose(Choice::Later);
    // Returning here keeps a tap in the same frame from making a second choice.
    return;
  }
  engine::Vec2 p;
  if (!tapThisFrame(p)) return;
  auto& e = engine::Engine::instance();
  float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  // Tests the same rectangles that onGui() draws. The gaps between them mean one tap matches at
  // most one button, and a tap elsewhere leaves the prompt open.
  for (Choice c : {Choice::Rate, Choice::Later, Choice::No})
    if (inside(buttonRect(c, w, h), p)) choose(c);
}

void RatePromptPresenter::onGui() {
  if (!open_) return;
  auto& e = engine::Engine::instance();
  float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
  engine::Gui::setSkin(engine::GuiSkin::load("services"));
  engine::Gui::setDepth(-90);
  engine::Gui::box({w * 0.5f - 300, h * 0.5f - 140, 600, 280}, "");
  engine::Gui::label({w * 0.5f - 280, h * 0.5f - 120, 560, 50}, RateUsUtil::rateTitle,
                     "promptTitle");
  engine::Gui::label({w * 0.5f - 280, h * 0.5f - 60, 560, 100}, wrapInTwo(RateUsUtil::rateText),
                     "promptText");
  engine::Gui::box(buttonRect(Choice::Rate, w, h), RateUsUtil::yesText);
  engine::Gui::box(buttonRect(Choice::Later, w, h), RateUsUtil::laterText);
  engine::Gui::box(buttonRect(Choice::No, w, h), RateUsUtil::noText);
}

// ---- scene launcher ----

void SceneLauncher::start() {
  // The lambda takes its own copy of the name, so it does not read the component when the delay
  // ends.
  std::string scene = sceneName;
  invoke([scene] { engine::SceneManager::loadSceneAsync(scene); }, delay);
}

}  // namespace velmorine
