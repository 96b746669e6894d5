#pragma once
// Owns the pages of the menu (cars, levels, loading, and the quit question), handles the page
// buttons, builds the level records of the free drives and the online race, and loads the chosen
// level's scene 2 s after the loading page is shown. "OptionsButton" opens the options page over
// the menu. "QuitButton" asks whether to leave the game
// in place of the cars page; "QuitYes" ends the program and "QuitNo" goes back to the cars.
#include <string>

#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/level.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/ui/menu/ui_element.hpp"

namespace velmorine {

class MenuPageManager : public UIElement {
 public:
  engine::Ref<engine::GameObject> carsPage, levelsPage, loadingPage;
  engine::Ref<engine::GameObject> quitPage;  // "Leave the game?" with "QuitYes" and "QuitNo"
  engine::Ref<engine::TextMesh> title, levelDescription, getStarsHint1, getStarsHint2,
      totalStarsText;

  void awake() override;
  void notifyClickOnButton(const std::string& name) override;

  // Makes the level with `levelId` of the selected car current and shows the loading page.
  void openGame(int levelId);

  // The level records built by the free-drive and online buttons.
  static Level sportLevel();
  static Level cityLevel();
  static Level onlineLevel();

 private:
  // The free-drive buttons: level made current, ad, sound, game type, event, loading page.
  void startFreeDrive(const Level& level, GameManager::GameType type, const char* event);
  void openLevelsPage();
  void showLoadingScene();
  void lateOpenScene();
  static void show(engine::Ref<engine::GameObject>& page, bool visible);
  static void showInterstitial();
};

}  // namespace velmorine
