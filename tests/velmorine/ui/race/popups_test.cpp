/*
 * Checks the popups shown over a race, the option markers and the waiting popup by running whole
 * frames of the engine. The fixture builds a small object tree and hands its parts to one popup
 * script. Each test then writes race state into the game session or button names into the held
 * input sampler, runs frames, and reads back which popups are active, the time scale, the loaded
 * scene and the recorded events. State written between frames takes effect only when the next
 * frame runs, so the frame counts are part of what is tested.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/core/resources.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/session/game_play_controller.hpp"
#include "velmorine/ui/race/option_selector_script.hpp"
#include "velmorine/ui/race/popup_menu_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/waiting_popup_script.hpp"

namespace velmorine {
namespace {

namespace fs = std::filesystem;
using GT = GameManager::GameType;

// The popups of the race display on one persistent root, so they outlive the scene loads their
// buttons ask for. Scenes load from an empty assets folder: each load gives an empty scene.
class PopupsTest : public testing::RaceUiTest {
 protected:
  // The base set-up runs first, because it starts the engine and the catalogue this one builds on.
  // The current assets folder is remembered before it is replaced. The process id in the folder
  // name keeps test processes running at the same time out of each other's folder.
  void SetUp() override {
    RaceUiTest::SetUp();
    savedAssets_ = engine::DataPaths::assetsDir();
    emptyAssets_ = fs::temp_directory_path() / ("raceui_popups_" + std::to_string(::getpid()));
    fs::create_directories(emptyAssets_);
    engine::DataPaths::setAssetsDir(emptyAssets_);

    root = engine::GameObject::create("RaceDisplay");
    root->dontDestroyOnLoad();
    controls = testing::child(root, "Controls");
    gauge = testing::child(root, "Gauges");
    // Unlike the other parts, the gauge is not handed to the popup script below; the tag is there
    // to mark it.
    gauge->setTag("Speedometer");
    // The popups all start closed, so shown() is empty until the script opens one.
    pauseMenu = testing::child(root, "PauseMenu", false);
    deathMenu = testing::child(root, "DeathMenu", false);
    winMenu = testing::child(root, "WinMenu", false);
    loadingMenu = testing::child(root, "LoadingMenu", false);
    waitingMenu = testing::child(root, "WaitingMenu", false);
    nextButton = testing::child(winMenu, "NextButton");
    // The label sits on a child of the button, and the script is given only the button, so it has
    // to find the text beneath it.
    label = &testing::child(nextButton, "Label")->addComponent<engine::TextMesh>();
    engine::GameObject* popups = testing::child(root, "Popups");
    popup = &popups->addComponent<PopupMenuScript>();
    popup->controls = controls;
    popup->pauseMenu = pauseMenu;
    popup->deathMenu = deathMenu;
    popup->winMenu = winMenu;
    popup->loadingMenu = loadingMenu;
    popup->waitingMenu = waitingMenu;
    popup->nextLevelButton = nextButton;
  }
  // The old assets folder is set again before the temporary one is deleted, so the data path does
  // not point at a removed folder. TearDown of the base comes between, while the folder still
  // exists.
  void TearDown() override {
    engine::DataPaths::setAssetsDir(savedAssets_);
    RaceUiTest::TearDown();
    fs::remove_all(emptyAssets_);
  }

  // A mission of `car` at `index`, as the menu starts it.
  void mission(const char* car, int index) {
    // The index counts from 0 within the car's group, while the label on the button counts from 1:
    // winning index 0 of Saleen offers "Saleen - Level 2". The group is chosen before the index
    // that is looked up in it.
    Registry::setSelectedVehicle(car);
    Levels::instance().setGroup(car);
    game().gameType = GT::LEVEL;
    game().setCurrentLevel(index);
  }
  // A touch that begins on a popup button: published for one pass, as the input sampler does.
  void click(const char* name) {
    // The sampler is asked for again after the frame instead of being kept in a reference: the
    // click may have loaded another scene, and the fixture does not mark the sampler's object to
    // outlive that. Clearing the name keeps the next frame from seeing a second click.
    heldSampler().clickedButton = name;
    frames(1);
    heldSampler().clickedButton.clear();
  }
  // The shown popups, by name, in a fixed order.
  std::string shown() const {
    // Comparing with a single name also proves the other four closed, since two open popups would
    // read "WinMenu LoadingMenu". An empty string means none is open.
    std::string s;
    for (engine::GameObject* o : {pauseMenu, deathMenu, winMenu, loadingMenu, waitingMenu})
      if (o->activeSelf()) s += (s.empty() ? "" : " ") + o->name();
    return s;
  }

  // Filled in SetUp. They stay valid across scene loads because everything hangs below the
  // persistent root.
  engine::GameObject *root, *controls, *gauge, *pauseMenu, *deathMenu, *winMenu, *loadingMenu,
      *waitingMenu, *nextButton;
  engine::TextMesh* label;
  PopupMenuScript* popup;
  engine::LogCapture log;

 private:
  fs::path savedAssets_, emptyAssets_;
};

TEST_F(PopupsTest, AnOnlineRaceWaitsBehindTheWaitingPopupWithoutControlsOrGauge) {
  game().gameType = GT::ONLINE;
  frames(3);
  EXPECT_EQ(shown(), "WaitingMenu");
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(gauge->activeSelf());
  controls->setActive(true);  // hidden again on every waiting frame
  frames(1);
  EXPECT_FALSE(controls->activeSelf());

  // Raising this flag alone ends the waiting; the next frame must close the popup and bring back
  // both the controls and the gauge.
  game().session().isGameStarted = true;
  frames(1);
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(controls->activeSelf());
  EXPECT_TRUE(gauge->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(PopupsTest, PauseFreezesTimeExceptOnlineAndContinueClosesIt) {
  mission("Saleen", 0);
  frames(1);
  // The sampler is switched off, so the flag stays raised until the popup script lowers it, as the
  // check after the Continue click expects.
  heldSampler().pause = true;
  frames(1);
  EXPECT_EQ(shown(), "PauseMenu");
  EXPECT_FALSE(gauge->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0);
  click("ContinueButton");
  EXPECT_FALSE(heldSampler().pause);
  // The click has lowered the pause flag; the closed popup and the running time are checked one
  // frame later.
  frames(1);
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(gauge->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1);

  // Online the race goes on behind the popup.
  game().gameType = GT::ONLINE;
  // Without a started race the online type would show the waiting popup instead.
  game().session().isGameStarted = true;
  heldSampler().pause = true;
  const float before = engine::Time::time();
  frames(5);
  EXPECT_EQ(shown(), "PauseMenu");
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_GT(engine::Time::time(), before);
}

TEST_F(PopupsTest, AWinLabelsTheNextLevelAndFreezesTimeAndAFinishedRaceCannotBePaused) {
  mission("Saleen", 0);
  // Hidden first, so that finding it active later proves the script turned it on.
  nextButton->setActive(false);
  frames(1);
  game().session().isGameFinished = game().session().isWin = true;
  frames(1);
  EXPECT_EQ(shown(), "WinMenu");
  EXPECT_TRUE(nextButton->activeSelf());
  EXPECT_EQ(label->text(), "Saleen - Level 2");
  EXPECT_FALSE(gauge->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 0);
  // Later frames keep time frozen, do not relabel, and the pause button opens nothing.
  label->setText("");
  heldSampler().pause = true;
  frames(3);
  // Still empty after three frames: the label is written when the win first shows, not on each
  // frame of it.
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(shown(), "WinMenu");
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(PopupsTest, WinningTheLastLevelOffersTheNextCarOnlyWhenItsStarsAreThere) {
  // Index 5 is the last level of this car's group, so a win has no next level to offer and the
  // next car is considered instead.
  mission("Saleen", 5);
  game().session().isGameFinished = game().session().isWin = true;
  frames(1);
  EXPECT_EQ(shown(), "WinMenu");
  EXPECT_FALSE(nextButton->activeSelf());
  EXPECT_EQ(game().session().gameInfo, "To unlock next car collect more stars...");

  // With the stars that unlock the next car (Nissan, 56) the button leads there: the same win
  // again, its first frame (time still running).
  PlayerModel::instance().setTotalStars(56);
  // Emptied so that the last check proves the "collect more stars" line is not written again.
  game().session().gameInfo.clear();
  // The first win froze time. Running time is what makes the popup handle the win as new; with the
  // scale left at 0 the button would stay hidden and unlabelled.
  engine::Time::setTimeScale(1);
  frames(1);
  EXPECT_TRUE(nextButton->activeSelf());
  EXPECT_EQ(label->text(), "Nissan - Level 1");
  EXPECT_EQ(game().session().gameInfo, "");
}

TEST_F(PopupsTest, AnOnlineWinHidesTheNextButtonAndALossShowsTheLossPopup) {
  game().gameType = GT::ONLINE;
  game().session().isGameStarted = game().session().isGameFinished = game().session().isWin = true;
  frames(1);
  EXPECT_EQ(shown(), "WinMenu");
  EXPECT_FALSE(nextButton->activeSelf());
  EXPECT_EQ(game().session().gameInfo, "You are the FIRST, congratulations!!!");

  game().session().isWin = false;
  // The same race is turned from a win into a loss, so the win popup is closed by hand to leave
  // only what the loss opens.
  winMenu->setActive(false);
  frames(1);
  EXPECT_EQ(shown(), "DeathMenu");
  // A result holds time still online too, whereas an online pause lets it run.
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(PopupsTest, MenuAndRetryLeaveTheRoomWithAnAdAndNextGoesOnWithout) {
  engine::GameObject::create("Services")->addComponent<NativeController>();
  frames(1);
  // Counts the times the race leaves the online room, and whether the loading popup was up.
  struct ExitWatch : OnlineMatchLink {
    engine::GameObject* loadingMenu = nullptr;
    int exits = 0;
    bool loadingWhenLeft = false;
    void onlineStart() override {}
    void remoteCall(std::string_view) override {}
    engine::GameObject* instantiateCar(std::string_view, engine::Vec3, engine::Quat, int) override {
      return nullptr;
    }
    // Records the state of the loading popup at the very moment of leaving, which shows the order
    // of the two steps; after the click the popup is open either way.
    void exitingGame() override {
      ++exits;
      loadingWhenLeft = loadingMenu->activeSelf();
    }
    bool isMasterClient() const override { return true; }
  } watch;
  watch.loadingMenu = loadingMenu;
  int& exits = watch.exits;
  const bool& loadingWhenLeft = watch.loadingWhenLeft;
  struct Case {
    const char* button;
    GT type;
    const char* car;
    int level;
    std::string scene;  // the scene loaded ("" = the random scene the level now names)
    bool ad;
  };
  const Case cases[] = {
      {"MenuButton", GT::LEVEL, "Saleen", 0, "menu", true},
      {"NextButton", GT::LEVEL, "Saleen", 0, "", false},
      {"RetryButton", GT::LEVEL, "Saleen", 2, "", true},
      {"RetryButton", GT::CITY, "Saleen", 0, "city", true},
      {"RetryButton", GT::SPORT, "Saleen", 0, "", true},
      {"RetryButton", GT::ONLINE, "Saleen", 0, "mountains", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " " + std::to_string(int(c.type)));
    // The popup script outlives the scene loads, so the marks of the previous case must be undone
    // by hand. While isLoading stays set, further clicks are ignored.
    popup->isLoading = false;
    loadingMenu->setActive(false);
    // Opened so that seeing only "LoadingMenu" afterwards also proves the click closed the popup
    // it was made on.
    deathMenu->setActive(true);
    engine::Analytics::clearCaptured();
    mission(c.car, c.level);
    game().onlineMatch = &watch;
    // Written after mission(), which sets the type to LEVEL.
    game().gameType = c.type;
    game().session().isGameStarted = true;
    // Only the mission cases keep a chosen level; the other types begin without one.
    if (c.type != GT::LEVEL) game().currentLevel.reset();
    const int levelBefore = game().getCurrentLevel().id;
    const std::string sceneBefore = game().getCurrentLevel().scene;
    exits = 0;
    click(c.button);
    EXPECT_EQ(exits, c.ad ? 1 : 0);  // the paths with an ad are the ones that leave the room
    EXPECT_FALSE(loadingWhenLeft);   // before the loading popup
    EXPECT_TRUE(popup->isLoading);
    EXPECT_EQ(shown(), "LoadingMenu");
    EXPECT_EQ(heldSampler().clickedButton, "");
    EXPECT_EQ(eventsWithPrefix("game_click_"),
              std::vector<std::string>{std::string("game_click_") + c.button});
    EXPECT_EQ(eventsWithPrefix("ad_vexa_").size(), c.ad ? 1u : 0u);
    // Read after the click, so an empty scene in the table stands for the level the click settled
    // on: level 1 for NextButton from level 0, level 2 again for the mission retry, and one of
    // three scenes for SPORT.
    const std::string expected = c.scene.empty() ? game().getCurrentLevel().scene : c.scene;
    EXPECT_EQ(engine::SceneManager::activeSceneName(), expected);
    if (std::string(c.button) == "NextButton") {
      EXPECT_EQ(game().getCurrentLevel().id, levelBefore + 1);
    }
    if (c.type == GT::LEVEL && std::string(c.button) == "RetryButton") {
      // Retrying a mission must come back to the scene it was played in, not draw a new one.
      EXPECT_EQ(expected, sceneBefore);
    }
    if (c.type == GT::SPORT) {
      EXPECT_TRUE(expected == "mountains" || expected == "desert" || expected == "winter")
          << expected;
    }
  }
  // `watch` is local to this test, so the game manager, which lives on, must let go of it before
  // it is destroyed.
  game().onlineMatch = nullptr;
}

TEST_F(PopupsTest, TwoSceneChangingButtonsInSuccessiveFramesLoadOnlyTheFirst) {
  mission("Saleen", 0);
  game().session().isGameFinished = game().session().isWin = true;
  frames(1);
  click("MenuButton");
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "menu");
  click("NextButton");
  EXPECT_EQ(engine::SceneManager::activeSceneName(), "menu");
  // Had the second click counted, the level would now be 1. It leaves no click event either.
  EXPECT_EQ(game().getCurrentLevel().id, 0);
  EXPECT_EQ(eventsWithPrefix("game_click_"), std::vector<std::string>{"game_click_MenuButton"});
  // Loading is final: nothing changes any more, pause or result alike.
  heldSampler().pause = true;
  frames(3);
  EXPECT_EQ(shown(), "LoadingMenu");
}

TEST_F(PopupsTest, OptionButtonsStoreTheControlTypeAndSpeedUnits) {
  using CT = GameSettings::controlType;
  using SU = GameSettings::speedUnits;
  struct Case {
    const char* button;
    const char* key;
    const char* stored;
  };
  for (Case c :
       {Case{"GyroMode", "ControlType", "Gyro"}, Case{"LeftRightMode", "ControlType", "LRButtons"},
        Case{"WheelMode", "ControlType", "SWheel"}, Case{"KMHButton", "SpeedUnits", "KMH"},
        Case{"MPHButton", "SpeedUnits", "MPH"}}) {
    click(c.button);
    EXPECT_EQ(engine::Preferences::getString(c.key, ""), c.stored) << c.button;
  }
  // The last click on each setting wins: SWheel came after Gyro and LRButtons, MPH after KMH.
  EXPECT_EQ(GameSettings::getControlType(), CT::SWheel);
  EXPECT_EQ(GameSettings::getSpeedUnits(), SU::MPH);
  // An unknown button name must not start a load.
  click("SomethingElse");
  EXPECT_FALSE(popup->isLoading);
}

TEST_F(PopupsTest, OptionMarkersGlideHalfTheWayEachFrameWhileTimeIsFrozen) {
  mission("Saleen", 0);
  GameSettings::setSpeedUnits(GameSettings::speedUnits::MPH);
  heldSampler().pause = true;  // the pause popup holds time frozen
  engine::GameObject* mph = engine::GameObject::create("MPHButton");
  mph->transform().setPosition({-0.2f, 0, 4});
  engine::GameObject* kmh = engine::GameObject::create("KMHButton");
  kmh->transform().setPosition({0.2f, 0, 4});
  engine::GameObject* marker = engine::GameObject::create("UnitsMarker");
  marker->transform().setPosition({0, 0.4f, 4});
  auto& selector = marker->addComponent<OptionSelectorScript>();
  selector.type = "speedUnits";
  // The order matters: MPH is option 0 and KMH option 1.
  selector.options = {mph, kmh};
  // Halving the distance 30 times leaves 0.4 / 2^30 of the height, far below the tolerance.
  frames(30);
  EXPECT_NEAR(marker->transform().position().x, -0.2f, 1e-5f);
  EXPECT_NEAR(marker->transform().position().y, 0, 1e-5f);
  ASSERT_EQ(engine::Time::timeScale(), 0);

  click("KMHButton");  // the popup updates first and stores it; the marker moves half the way
  // From -0.2 towards 0.2 the marker covers half the remaining distance in each frame: 0, then
  // 0.1, then 0.15. After 20 more frames about 0.05 / 2^20 is left.
  EXPECT_FLOAT_EQ(marker->transform().position().x, 0);
  frames(1);
  EXPECT_FLOAT_EQ(marker->transform().position().x, 0.1f);
  frames(1);
  EXPECT_FLOAT_EQ(marker->transform().position().x, 0.15f);
  frames(20);
  EXPECT_NEAR(marker->transform().position().x, 0.2f, 1e-5f);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_EQ(engine::Preferences::getString("SpeedUnits", ""), "KMH");

  // Control types map LRButtons, SWheel, Gyro to options 0, 1, 2; another type word does nothing.
  engine::GameObject* anchors[3];
  for (int i = 0; i < 3; ++i) {
    anchors[i] = engine::GameObject::create("Anchor");
    anchors[i]->transform().setPosition({float(i), 0, 0});
  }
  auto& controlsSel =
      engine::GameObject::create("ControlMarker")->addComponent<OptionSelectorScript>();
  controlsSel.type = "controlType";
  controlsSel.options = {anchors[0], anchors[1], anchors[2]};
  controlsSel.speed = 5;  // limited to 1: one frame reaches the anchor
  auto& other = engine::GameObject::create("OtherMarker")->addComponent<OptionSelectorScript>();
  other.type = "colour";
  other.options = {anchors[2]};
  // Anchor i stands at x = i, so x reads as the option index. The order 2, 0, 1 makes the marker
  // move in each round.
  for (auto [type, x] : {std::pair{GameSettings::controlType::Gyro, 2.f},
                         {GameSettings::controlType::LRButtons, 0.f},
                         {GameSettings::controlType::SWheel, 1.f}}) {
    GameSettings::setControlType(type);
    frames(1);
    EXPECT_FLOAT_EQ(controlsSel.transform().position().x, x) << GameSettings::name(type);
  }
  // Still at the origin, although its only option stands at x = 2.
  EXPECT_EQ(other.transform().position(), engine::Vec3{});
}

TEST_F(PopupsTest, TheWaitingPopupCopiesTheMatchmakingLineEverySixTenthsOfASecond) {
  game().gameType = GT::ONLINE;
  engine::GameObject* controller = engine::GameObject::create("GamePlayController");
  controller->addComponent<GamePlayController>();
  game().session().lastLog = "Connecting to server...";
  engine::GameObject* line = testing::child(waitingMenu, "Status");
  auto& text = line->addComponent<engine::TextMesh>();
  // Placed on the waiting popup itself, which is still closed, so the script begins when the popup
  // opens.
  waitingMenu->addComponent<WaitingPopupScript>().logText = &text;
  frames(2);  // the popup opens in frame 1 and starts in frame 2; 0.01 s later is frame 3
  EXPECT_EQ(text.text(), "");
  frames(1);
  EXPECT_EQ(text.text(), "Connecting to server...");
  game().session().lastLog = "Searching for a room...";
  // The last copy was in frame 3 and the next is due 0.6 s later: after 0.55 s the old line still
  // stands, after 0.65 s the new one is there.
  runFor(0.55f);
  EXPECT_EQ(text.text(), "Connecting to server...");
  runFor(0.1f);
  EXPECT_EQ(text.text(), "Searching for a room...");
}

}  // namespace
}  // namespace velmorine
