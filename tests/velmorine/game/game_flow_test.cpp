// The single-player flow as a player goes through it: menu, car, levels, mission, result, back
// to the menu, with touches only (the race itself is handed to the autopilot).
#include "engine/core/scene.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "support/menu_fixture.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/driving/drivers/driver.hpp"
#include "velmorine/ui/focus/focus_navigator.hpp"

using namespace velmorine;

namespace {

class GameFlowTest : public testing_support::MenuTest {
 protected:
  static bool runUntil(const std::function<bool()>& done, float seconds) {
    float until = engine::Time::unscaledTime() + seconds;
    while (!done() && engine::Time::unscaledTime() < until) frames(1);
    return done();
  }
  static int yellowStars(int level) {
    int n = 0;
    for (int i = 0; i < 3; ++i) {
      auto* o = engine::GameObject::find("LevelsSaleen/Entries/Level" + std::to_string(level) +
                                         "/Star" + std::to_string(i));
      auto* r = o ? o->getComponent<engine::MeshRenderer>() : nullptr;
      if (r && r->material().textureName() == "menu_star_yellow") ++n;
    }
    return n;
  }
};

TEST_F(GameFlowTest, FromTheMenuIntoSaleensFirstMissionAndBackWithItsStars) {
  engine::Physics::install();
  PlayerModel::instance().setTotalStars(42);  // Saleen's threshold
  engine::SceneManager::loadScene("menu");
  frames(2);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(tap("Next"));  // Lamborghini -> Audi -> Chevrolet -> Saleen
  ASSERT_EQ(Registry::getSelectedVehicle(), "Saleen");
  ASSERT_TRUE(tap("NextToLevels"));
  // The checkpoint chain is random; a fixed seed makes the race the same on every run.
  engine::Random::seed(7);
  ASSERT_TRUE(tap("Level0"));
  ASSERT_TRUE(runUntil([] { return engine::SceneManager::activeSceneName() == "city"; }, 5));

  std::string error;
  auto autopilot = makeDriver("autopilot", error);
  ASSERT_TRUE(autopilot) << error;
  engine::Engine::instance().addModule(autopilot.get());
  autopilot->begin();
  GameManager& game = GameManager::instance();
  ASSERT_TRUE(runUntil([&] { return game.session().isGameFinished; }, 400))
      << game.session().checkPointInfo;
  autopilot->end();
  engine::Engine::instance().removeModule(autopilot.get());
  ASSERT_TRUE(game.session().isWin)
      << game.session().checkPointInfo << " with " << game.session().timerTime << " s on the clock";
  // The autopilot steered by tilt and gave the player's steering choice back.
  EXPECT_EQ(GameSettings::getControlType(), GameSettings::controlType::LRButtons);
  int stars = PlayerModel::instance().getLevelStars("Saleen", 0);
  EXPECT_GE(stars, 1);
  EXPECT_EQ(PlayerModel::instance().getTotalStars(), 42 + stars);

  // The win popup's menu button goes back to the showroom.
  frames(3);
  ASSERT_TRUE(tap("MenuButton"));
  ASSERT_TRUE(runUntil([] { return engine::SceneManager::activeSceneName() == "menu"; }, 5));
  frames(2);
  EXPECT_EQ(Registry::getSelectedVehicle(), "Saleen");
  ASSERT_TRUE(tap("NextToLevels"));
  EXPECT_EQ(yellowStars(0), stars);
  EXPECT_EQ(text("LevelsSaleen/Entries/Level1/Title"), "2 - Lap");  // the next mission is open
  EXPECT_EQ(text("LevelsSaleen/Entries/Level2/Title"), "Locked");

  auto& events = engine::Analytics::captured();
  for (const char* e : {"button_NextToLevels", "level_start_Saleen_0", "level_win_Saleen_0",
                        "game_click_MenuButton"})
    EXPECT_NE(std::find(events.begin(), events.end(), e), events.end()) << e;
}

// A key pressed and released within one frame.
void key(const char* name) {
  engine::Input::inputDown(name);
  engine::Input::inputUp(name);
  engine::Engine::instance().runFrames(1);
}

// The scene's keyboard focus (the menu's, or the race popups').
const velmorine::FocusNavigator* focus() {
  for (const auto& o : engine::Engine::instance().activeScene().objects())
    if (auto* f = o->getComponent<velmorine::FocusNavigator>(); f && o->activeInHierarchy())
      return f;
  return nullptr;
}
std::string focusedName() {
  const auto* f = focus();
  return f && f->focused() ? f->focused()->name() : "";
}

// Presses each arrow until the focus stops moving (at most a few times), then the next one, and
// tells whether `target` has the focus at the end.
bool moveFocusTo(const std::string& target, std::initializer_list<const char*> arrows) {
  for (const char* arrow : arrows)
    for (int i = 0; i < 6 && focusedName() != target; ++i) {
      const std::string before = focusedName();
      key(arrow);
      if (focusedName() == before) break;
    }
  return focusedName() == target;
}

TEST_F(GameFlowTest, TheKeyboardAloneTakesThePlayerFromTheShowroomIntoARaceAndBack) {
  engine::Physics::install();
  KeyBindings::apply();
  engine::SceneManager::loadScene("menu");
  frames(2);
  key("Down");  // the first key shows the focus on the page's own choice
  EXPECT_EQ(focusedName(), "NextToLevels");
  ASSERT_TRUE(focus()->highlighted());
  key("Return");
  ASSERT_TRUE(moveFocusTo("Level0", {"Up", "Left"})) << focusedName();
  key("Return");
  ASSERT_TRUE(runUntil([] { return engine::SceneManager::activeSceneName() == "city"; }, 5));
  frames(3);

  key("Escape");  // pauses, with the popup's focus shown on CONTINUE
  GameManager& game = GameManager::instance();
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_EQ(focusedName(), "ContinueButton");
  EXPECT_TRUE(focus()->highlighted());
  ASSERT_TRUE(moveFocusTo("MenuButton", {"Down", "Right"})) << focusedName();
  key("Return");
  ASSERT_TRUE(runUntil([] { return engine::SceneManager::activeSceneName() == "menu"; }, 5));
  frames(2);
  EXPECT_FALSE(game.session().isGameFinished);
  key("Down");
  EXPECT_EQ(focusedName(), "NextToLevels");  // the showroom again, played by keys
  key("Escape");                             // and Esc there asks whether to quit
  EXPECT_TRUE(engine::GameObject::find("QuitPage") != nullptr);
  EXPECT_EQ(focusedName(), "QuitNo");
}

TEST_F(GameFlowTest, LockedCarsAndLockedMissionsCannotBeStarted) {
  engine::SceneManager::loadScene("menu");
  frames(2);
  ASSERT_TRUE(tap("Prev"));           // Ferrari, 113 stars
  EXPECT_FALSE(tap("NextToLevels"));  // hidden behind its locked look-alike
  ASSERT_TRUE(tap("LockedCampaignButton"));
  EXPECT_EQ(engine::GameObject::find("LevelsPage"), nullptr);
  ASSERT_TRUE(tap("Next"));  // Lamborghini
  ASSERT_TRUE(tap("NextToLevels"));
  ASSERT_TRUE(tap("Level3"));  // locked: nothing starts
  frames(120);
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "menu");
  EXPECT_EQ(engine::GameObject::find("LoadingPage"), nullptr);
}

}  // namespace
