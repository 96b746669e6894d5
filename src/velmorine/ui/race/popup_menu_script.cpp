/*
 * Runs the race popups as a per-frame decision: waiting state first, then either the result or the
 * pause, and last the clicked button. The popups' own active flags and the time scale serve as
 * memory between frames, so one-time work such as writing the result texts needs no extra flags. A
 * button that changes the scene sets isLoading, which ends this cycle for good.
 */
#include "velmorine/ui/race/popup_menu_script.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/driving/input/input_manager.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/race/timer_util.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/options_page.hpp"

namespace velmorine {

namespace {

// Called every frame for most popups, so it acts only on a real change; an unset object is
// ignored.
void show(engine::GameObject* o, bool visible) {
  if (o && o->activeSelf() != visible) o->setActive(visible);
}

bool shown(engine::GameObject* o) { return o && o->activeSelf(); }

}  // namespace

void PopupMenuScript::start() {
  speedometer = engine::GameObject::findWithTag("Speedometer");
  if (!speedometer) engine::log::warning("PopupMenuScript: no object tagged \"Speedometer\"");
}

void PopupMenuScript::update() {
  if (isLoading) return;
  // Kept for followPause(), which would otherwise show the gauge again in the same frame.
  const bool waiting = showWaiting();
  if (GameManager::instance().session().isGameFinished)
    showResult();
  else
    followPause(waiting);
  InputManager* input = InputManager::linked(input_);
  // Copied, so the name given to handleButton() does not change when a branch clears
  // clickedButton.
  const std::string clicked = input ? input->clickedButton : std::string();
  if (!clicked.empty()) handleButton(clicked);
}

bool PopupMenuScript::showWaiting() {
  const GameManager& gm = GameManager::instance();
  if (!gm.session().isGameStarted && gm.gameType == GameManager::GameType::ONLINE) {
    show(waitingMenu.get(), true);
    show(speedometer.get(), false);
    show(controls.get(), false);
    return true;
  }
  // The popup's active flag tells that the wait has just ended, so the gauge and controls are
  // restored once and not on every frame.
  if (shown(waitingMenu.get())) {
    show(waitingMenu.get(), false);
    show(speedometer.get(), true);
    show(controls.get(), true);
  }
  return false;
}

void PopupMenuScript::showResult() {
  const bool win = GameManager::instance().session().isWin;
  show(speedometer.get(), false);
  show(pauseMenu.get(), false);
  // The first result frame: the last step froze time, nothing has yet.
  if (engine::Time::timeScale() != 0) {
    GameManager& gm = GameManager::instance();
    if (win) {
      labelNextLevel();
      if (engine::TextMesh* t = resultTime.get())
        t->setText(raceTimeText(engine::Time::time() - gm.session().gameStartTime));
    } else if (engine::TextMesh* t = lossReason.get()) {
      t->setText(lossText(gm.session().lossReason));
    }
  }
  show(win ? winMenu.get() : deathMenu.get(), true);
  // Must come after the texts are written: a time scale of 0 marks them as done, so the time shown
  // is that of the first result frame.
  TimerUtil::pause();
}

// A reason not listed is shown unchanged. An empty one means the opponent won only in an online
// race; offline it stays empty.
std::string PopupMenuScript::lossText(std::string_view reason) {
  if (reason == "TIME OUT") return "TIME IS UP";
  if (reason == "WATER CRASH") return "YOU DROVE INTO THE WATER";
  if (reason == "damage") return "YOUR CAR IS WRECKED";
  if (reason.empty() && GameManager::isOnline()) return "YOUR OPPONENT FINISHED FIRST";
  return std::string(reason);
}

std::string PopupMenuScript::raceTimeText(float seconds) {
  const float s = std::max(0.0f, seconds);
  // Rounds down: 83.46 seconds gives 834, whose last digit is the tenth 4, so the display never
  // runs ahead of the clock.
  const int tenths = static_cast<int>(std::floor(s * 10)) % 10;
  return "TIME " + TimerUtil::timeToString(s) + "." + std::to_string(tenths);
}

void PopupMenuScript::labelNextLevel() {
  GameManager& gm = GameManager::instance();
  engine::GameObject* button = nextLevelButton.get();
  // Checked before the next level is looked up, since an online win offers no next level.
  if (GameManager::isOnline()) {
    show(button, false);
    gm.session().gameInfo = kOnlineWinText;
    return;
  }
  const std::string label = gm.getNextLevelName();
  // An empty name means there is no level to move on to, so the button is hidden and the
  // information line tells the player why.
  if (label.empty()) {
    show(button, false);
    gm.session().gameInfo = kMoreStarsText;
    return;
  }
  if (!button) return;
  if (engine::TextMesh* text = button->getComponentInChildren<engine::TextMesh>(true))
    text->setText(label);
  show(button, true);
}

void PopupMenuScript::followPause(bool waiting) {
  const InputManager* input = InputManager::linked(input_);
  if (input && input->pause) {
    show(pauseMenu.get(), true);
    show(speedometer.get(), false);
    if (!GameManager::isOnline()) TimerUtil::pause();
    return;
  }
  show(pauseMenu.get(), false);
  // The waiting popup keeps the gauge hidden until the online race starts.
  if (!waiting) show(speedometer.get(), true);
  // Reached on each unpaused frame, so clearing the pause flag is all that is needed to let time
  // run again.
  TimerUtil::release();
}

// The scene-changing branches show the loading popup before they ask for the new scene, and clear
// the click so that it does not linger in the sampler. Without an input sampler they still work.
// An unknown name does nothing.
void PopupMenuScript::handleButton(const std::string& name) {
  GameManager& gm = GameManager::instance();
  InputManager* input = InputManager::linked(input_);
  using CT = GameSettings::controlType;
  using SU = GameSettings::speedUnits;
  if (name == "MenuButton") {
    NativeController::trackEvent("game_click_MenuButton");
    GamePlayController::exitingGame();
    showLoadingMenu();
    showAd();
    if (input) input->clickedButton.clear();
    engine::SceneManager::loadSceneAsync("menu");
  } else if (name == "NextButton") {
    NativeController::trackEvent("game_click_NextButton");
    showLoadingMenu();
    if (input) input->clickedButton.clear();
    // The level has to advance before its scene name is read for loading.
    gm.setToNextLevel();
    engine::SceneManager::loadSceneAsync(gm.getCurrentLevel().scene);
  } else if (name == "RetryButton") {
    NativeController::trackEvent("game_click_RetryButton");
    GamePlayController::exitingGame();
    showLoadingMenu();
    showAd();
    if (input) input->clickedButton.clear();
    gm.getCurrentLevel();  // makes the game type's level when none is set
    // A retry in these two game types draws a new random scene; the others reload the scene of the
    // current level.
    if (gm.gameType == GameManager::GameType::ONLINE || gm.gameType == GameManager::GameType::SPORT)
      gm.currentLevel->scene = GameManager::getRandomSceneName();
    engine::SceneManager::loadSceneAsync(gm.getCurrentLevel().scene);
  } else if (name == "ContinueButton") {
    // The pause was already handled in this frame, so the popup hides and time is released on the
    // next update.
    if (input) input->pause = false;
  } else if (name == "OptionsButton") {
    if (OptionsPage* page = OptionsPage::inScene()) page->open();
  } else if (name == "GyroMode") {
    GameSettings::setControlType(CT::Gyro);
  } else if (name == "LeftRightMode") {
    GameSettings::setControlType(CT::LRButtons);
  } else if (name == "WheelMode") {
    GameSettings::setControlType(CT::SWheel);
  } else if (name == "KMHButton") {
    GameSettings::setSpeedUnits(SU::KMH);
  } else if (name == "MPHButton") {
    GameSettings::setSpeedUnits(SU::MPH);
  }
}

void PopupMenuScript::showLoadingMenu() {
  // From here on update() returns at once, so nothing can bring a popup back over the loading one.
  isLoading = true;
  show(pauseMenu.get(), false);
  show(deathMenu.get(), false);
  show(winMenu.get(), false);
  show(waitingMenu.get(), false);
  show(loadingMenu.get(), true);
}

void PopupMenuScript::showAd() {
  // Without an ads object the scene change simply goes on with no ad.
  if (AdsUtil* ads = NativeController::adsUtil()) ads->showInterstitial();
}

}  // namespace velmorine
