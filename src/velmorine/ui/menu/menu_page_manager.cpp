/*
 * Switches the menu's pages on and off in answer to button names and hands the chosen level to the
 * race. A play button makes a level current in GameManager, then showLoadingScene() locks input,
 * fills the loading page from that level and schedules lateOpenScene(), which loads the level's
 * scene. The level must therefore be current before the loading page is shown. openGame() joins
 * the same path with a level id in place of a built record.
 */
#include "velmorine/ui/menu/menu_page_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/ads_util.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/options_page.hpp"
#include "velmorine/ui/menu/menu_input_manager.hpp"
#include "velmorine/ui/menu/menu_sound.hpp"

namespace velmorine {

namespace {
const char* kFreeHint = "You can train your driving skills in free mode.";

// A text reference that is unset or gone is skipped, so a scene can leave out any of these labels.
void setText(engine::Ref<engine::TextMesh>& text, const std::string& value) {
  if (auto* t = text.get()) t->setText(value);
}
}  // namespace

// The scene name is drawn while the record is built, so two calls can return different scenes.
// Keep one record if the choice has to stay the same.
Level MenuPageManager::sportLevel() {
  Level l(6, "Sport", "free", GameManager::getRandomSceneName());
  l.description = "Free Mode : SPORT";
  l.hintMessage1 = kFreeHint;
  return l;
}

Level MenuPageManager::cityLevel() {
  Level l(7, "City", "free", "city");
  l.description = "Free Mode : CITY";
  l.hintMessage1 = kFreeHint;
  return l;
}

Level MenuPageManager::onlineLevel() {
  Level l(7, "Online Race", "online", GameManager::getRandomSceneName());
  l.description = "Win the race!";
  l.hintMessage1 = "Finish first to win this race.";
  l.neededCheckpointsCount = 1;
  return l;
}

void MenuPageManager::show(engine::Ref<engine::GameObject>& page, bool visible) {
  if (auto* p = page.get()) p->setActive(visible);
}

// Without an ads helper the call does nothing and the button's other steps still run.
void MenuPageManager::showInterstitial() {
  if (auto* ads = NativeController::adsUtil()) ads->showInterstitial();
}

// Sets a known starting state whatever pages the scene was saved with: only the cars page of these
// four is left showing.
void MenuPageManager::awake() {
  setText(totalStarsText, std::to_string(PlayerModel::instance().getTotalStars()));
  engine::Time::setTimeScale(1);  // a race may have left time frozen
  show(loadingPage, false);
  show(levelsPage, false);
  show(quitPage, false);
  show(carsPage, true);
}

// Names are compared exactly, and an unknown one is ignored without a sound. A button object's
// name is thus part of its behaviour and has to change together with the string here.
void MenuPageManager::notifyClickOnButton(const std::string& name) {
  GameManager& gm = GameManager::instance();
  if (name == "NextToLevels") {
    playMenuSound(&SoundEffects::buttonClick2);
    showInterstitial();
    NativeController::trackEvent("button_NextToLevels");
    show(carsPage, false);
    openLevelsPage();
  } else if (name == "StartSportMode") {
    startFreeDrive(sportLevel(), GameManager::GameType::SPORT, "button_StartSportMode");
  } else if (name == "StartCityMode") {
    startFreeDrive(cityLevel(), GameManager::GameType::CITY, "button_StartCityMode");
  } else if (name == "StartOnlineMode") {
    // The game type first, so the online scene is drawn.
    gm.gameType = GameManager::GameType::ONLINE;
    gm.setCurrentLevel(onlineLevel());
    showInterstitial();
    playMenuSound(&SoundEffects::buttonClick2);
    NativeController::trackEvent("button_StartOnlineMode");
    showLoadingScene();
  } else if (name == "BackToCars") {
    playMenuSound(&SoundEffects::buttonClick2);
    show(levelsPage, false);
    show(carsPage, true);
    NativeController::trackEvent("button_BackToCars");
  } else if (name == "OptionsButton") {
    playMenuSound(&SoundEffects::buttonClick2);
    // The pages beneath stay as they are, so closing the options needs no page switch here.
    if (OptionsPage* page = OptionsPage::inScene()) page->open();
  } else if (name == "QuitButton") {
    playMenuSound(&SoundEffects::buttonClick2);
    show(carsPage, false);
    show(quitPage, true);
  } else if (name == "QuitNo") {
    playMenuSound(&SoundEffects::buttonClick2);
    show(quitPage, false);
    show(carsPage, true);
  } else if (name == "QuitYes") {
    engine::Engine::instance().requestQuit();
  }
}

void MenuPageManager::startFreeDrive(const Level& level, GameManager::GameType type,
                                     const char* event) {
  GameManager& gm = GameManager::instance();
  gm.setCurrentLevel(level);
  showInterstitial();
  playMenuSound(&SoundEffects::buttonClick2);
  gm.gameType = type;
  NativeController::trackEvent(event);
  showLoadingScene();
}

// The levels page holds a group for a vehicle, named "Levels" followed by the selected vehicle's
// name. Only the group's first child is switched on; a missing or childless group leaves the page
// without that step.
void MenuPageManager::openLevelsPage() {
  show(levelsPage, true);
  // Inactive groups are not found by name; look among all objects of the scene.
  std::string groupName = "Levels" + Registry::getSelectedVehicle();
  engine::GameObject* group = nullptr;
  // Destroyed objects can still be in the list, so they are passed over before the first name
  // match is taken.
  for (auto& o : gameObject().scene().objects())
    if (!o->isDestroyed() && o->name() == groupName) {
      group = o.get();
      break;
    }
  if (group && group->transform().childCount() > 0)
    group->transform().child(0)->gameObject().setActive(true);
}

void MenuPageManager::openGame(int levelId) {
  GameManager::instance().setCurrentLevel(levelId);
  showLoadingScene();
}

void MenuPageManager::showLoadingScene() {
  // MenuFocus reads this same flag, so the lock stops keys and gamepad as well as taps while the
  // scene change is pending.
  if (auto* input = gameObject().scene().findComponent<MenuInputManager>())
    input->disableEvents = true;
  // A call made while the loading page is already up only rewrites the texts below. Without this
  // test it would schedule a second scene load.
  bool showing = loadingPage && loadingPage->activeSelf();
  if (!showing) {
    show(carsPage, false);
    show(levelsPage, false);
    show(loadingPage, true);
    invoke([this] { lateOpenScene(); }, 2.0f);
  }
  const Level& level = GameManager::instance().getCurrentLevel();
  setText(title, level.name);
  setText(levelDescription, level.description);
  // The two hints treat empty text differently: the first line shows "x", the second goes blank. A
  // sport level's first line reads "Hint 1: You can train your driving skills in free mode."
  setText(getStarsHint1, level.hintMessage1.empty() ? "x" : "Hint 1: " + level.hintMessage1);
  setText(getStarsHint2, level.hintMessage2.empty() ? "" : "Hint 2: " + level.hintMessage2);
}

// The level is read when the delay ends, not when it began. If another level becomes current in
// those 2 seconds, that one is loaded.
void MenuPageManager::lateOpenScene() {
  engine::SceneManager::loadSceneAsync(GameManager::instance().getCurrentLevel().scene);
}

}  // namespace velmorine
