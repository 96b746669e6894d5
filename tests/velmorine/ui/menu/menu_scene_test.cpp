/*
 * Drives the menu scene by loading it, tapping controls by name and running frames, then reads
 * back what the player would see and what the game has stored. A tap on the car page changes the
 * selected car at once, while a tap on a mission or mode first makes its level the current one and
 * shows its texts, with the race scene following later. The checks therefore look at on-screen
 * texts, the registry, the game manager and the captured sound and analytics events.
 */
#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"
#include "support/menu_fixture.hpp"
#include "velmorine/ui/menu/menu_input_manager.hpp"

using namespace velmorine;

namespace {

class MenuSceneTest : public testing_support::MenuTest {};

TEST_F(MenuSceneTest, LoadsWithoutErrorsAndSelectsTheFirstCarOnTheFirstRun) {
  engine::LogCapture log;
  engine::SceneManager::loadScene("menu");
  // Checked before any frame is run, so this covers the messages logged up to here; the message
  // text is printed with a failure.
  for (auto& e : log.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.message;
  frames(2);
  EXPECT_EQ(Registry::getSelectedVehicle(), "Lamborghini");
  // The selection is also stored in the preferences, not just held in the registry.
  EXPECT_EQ(engine::Preferences::getString("M_SelectedCarName"), "Lamborghini");
  EXPECT_EQ(text("Title"), "Lamborghini");
  EXPECT_EQ(GameManager::instance().gameType, GameManager::GameType::NONE);
  // These two buttons stand in for each other: an open car offers the way to the levels, a locked
  // one the campaign button, and the other cannot be found.
  EXPECT_NE(engine::GameObject::find("NextToLevels"), nullptr);
  EXPECT_EQ(engine::GameObject::find("LockedCampaignButton"), nullptr);
}

TEST_F(MenuSceneTest, ItsMusicLoopsOnTheMusicBus) {
  // Has to exist before the scene loads, or the start of the music would go unrecorded.
  engine::AudioRecorder sound;
  engine::SceneManager::loadScene("menu");
  frames(2);
  int loops = 0;
  for (const auto& e : sound.events())
    if (e.kind == engine::AudioRecorder::Kind::Play && e.clip == "music_menu") {
      ++loops;
      EXPECT_TRUE(e.params.loop);
      EXPECT_EQ(e.params.bus, engine::AudioBus::Music);
    }
  // Exactly one start: a second would mean the track plays over itself.
  EXPECT_EQ(loops, 1);
}

TEST_F(MenuSceneTest, BrowsingSelectsAtOnceAndLockedCarsSwapTheirButtons) {
  engine::SceneManager::loadScene("menu");
  frames(2);
  ASSERT_TRUE(tap("Prev"));  // before the first comes the last
  EXPECT_EQ(Registry::getSelectedVehicle(), "Ferrari");
  // For a locked car the title gives the price in stars, which is why the name moves to a label of
  // its own.
  EXPECT_EQ(text("Title"), "Stars needed: 113");
  EXPECT_EQ(text("LockedCarName"), "Ferrari");  // which car it is stays in view
  EXPECT_NE(engine::GameObject::find("LockedImage"), nullptr);
  EXPECT_NE(engine::GameObject::find("LockedCampaignButton"), nullptr);
  EXPECT_EQ(engine::GameObject::find("NextToLevels"), nullptr);
  // The first step wraps from the last car back to the first, the second reaches the one after it.
  ASSERT_TRUE(tap("Next"));
  ASSERT_TRUE(tap("Next"));
  EXPECT_EQ(Registry::getSelectedVehicle(), "Audi");
  EXPECT_EQ(text("Title"), "Audi");
  EXPECT_EQ(text("LockedCarName"), "");
  // The rating numbers count toward the car's ratings (engine 0.7 -> 70.0).
  runFor(8.0f);
  EXPECT_EQ(text("CarsPage/EngineRating/Percent"), "70.0");
}

TEST_F(MenuSceneTest, LevelsPageShowsOpenAndLockedMissionsAndAMissionLoadsTwoSecondsLater) {
  // Set before the scene loads so that the level page finds it. Two stars on mission 0 leave
  // mission 1 open and mission 2 locked.
  PlayerModel::instance().setLevelStars("Lamborghini", 0, 2);
  engine::SceneManager::loadScene("menu");
  frames(2);
  ASSERT_TRUE(tap("NextToLevels"));
  EXPECT_EQ(text("LevelsLamborghini/Entries/Level0/Title"), "1 - Checkpoints");
  EXPECT_EQ(text("LevelsLamborghini/Entries/Level1/Title"), "2 - Lap");
  EXPECT_EQ(text("LevelsLamborghini/Entries/Level2/Title"), "Locked");
  // Star indices start at 0, so two earned stars colour Star0 and Star1 and leave Star2 black. A
  // missing object or renderer yields "?", which fails the comparison instead of crashing on a
  // null pointer.
  auto starTexture = [](int level, int star) {
    auto* o = engine::GameObject::find("LevelsLamborghini/Entries/Level" + std::to_string(level) +
                                       "/Star" + std::to_string(star));
    auto* r = o ? o->getComponent<engine::MeshRenderer>() : nullptr;
    return r ? r->material().textureName() : std::string("?");
  };
  EXPECT_EQ(starTexture(0, 1), "menu_star_yellow");
  EXPECT_EQ(starTexture(0, 2), "menu_star_black");
  auto* taps = engine::Engine::instance().activeScene().findComponent<MenuInputManager>();
  ASSERT_NE(taps, nullptr);
  ASSERT_TRUE(tap("Level2"));  // locked: nothing happens
  // The tap itself succeeds on a locked mission too, so the unchanged flag is what shows that it
  // was ignored.
  EXPECT_FALSE(taps->disableEvents);
  ASSERT_TRUE(tap("Level1"));
  EXPECT_TRUE(taps->disableEvents);
  EXPECT_EQ(text("LevelTitle"), "2 - Lap");
  EXPECT_EQ(text("Hint1"), "Hint 1: Finishing each lap gives additional time");
  EXPECT_EQ(text("Hint2"), "");
  // The level is already current while the menu is still on screen.
  EXPECT_EQ(GameManager::instance().getCurrentLevel().id, 1);
  // 1.8 seconds stay short of the two-second delay and the further 0.4 pass it, which leaves some
  // room for the frames run in between.
  runFor(1.8f);
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "menu");
  runFor(0.4f);
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "desert");
}

// Only the online button is tapped here; the free drives have their own test below.
TEST_F(MenuSceneTest, FreeDrivesAndTheOnlineButtonBuildTheirLevels) {
  engine::SceneManager::loadScene("menu");
  frames(2);
  ASSERT_TRUE(tap("StartOnlineMode"));
  const Level& online = GameManager::instance().getCurrentLevel();
  EXPECT_EQ(online.name, "Online Race");
  EXPECT_EQ(online.scene, "mountains");
  EXPECT_EQ(online.neededCheckpointsCount, 1);
  EXPECT_EQ(GameManager::instance().gameType, GameManager::GameType::ONLINE);
  auto& events = engine::Analytics::captured();
  // The event name is "button_" followed by the name of the control. Searching the list lets other
  // events be captured alongside it.
  EXPECT_NE(std::find(events.begin(), events.end(), "button_StartOnlineMode"), events.end());
  EXPECT_EQ(text("LevelDescription"), "Win the race!");
}

}  // namespace

namespace {
class MenuFreeDriveTest : public testing_support::MenuTest {};

TEST_F(MenuFreeDriveTest, SportAndCityBuildTheirLevelsAndSendTheirEvents) {
  struct Row {
    const char* button;
    int id;
    const char* name;
    GameManager::GameType type;
  };
  for (Row r : {Row{"StartSportMode", 6, "Sport", GameManager::GameType::SPORT},
                Row{"StartCityMode", 7, "City", GameManager::GameType::CITY}}) {
    // Drops the events of the previous row, so a match further down must come from this tap.
    engine::Analytics::clearCaptured();
    // The tap in the previous row started a level, so each row begins with a freshly loaded menu.
    engine::SceneManager::loadScene("menu");
    frames(2);
    ASSERT_TRUE(tap(r.button)) << r.button;
    const Level& level = GameManager::instance().getCurrentLevel();
    EXPECT_EQ(level.id, r.id);
    EXPECT_EQ(level.name, r.name);
    // Both modes share this level type; only the game manager's own type tells them apart.
    EXPECT_EQ(level.gameType, "free");
    EXPECT_EQ(GameManager::instance().gameType, r.type);
    if (r.type == GameManager::GameType::CITY) {
      EXPECT_EQ(level.scene, "city");
    } else {
      // Unlike the city drive, this mode has no fixed scene, so any of the three is accepted.
      EXPECT_TRUE(level.scene == "mountains" || level.scene == "desert" || level.scene == "winter")
          << level.scene;
    }
    EXPECT_EQ(text("Hint1"), "Hint 1: You can train your driving skills in free mode.");
    auto& events = engine::Analytics::captured();
    EXPECT_NE(std::find(events.begin(), events.end(), std::string("button_") + r.button),
              events.end());
  }
}
}  // namespace
