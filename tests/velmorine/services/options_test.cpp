// The options page and the stored choices behind it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "engine/audio/audio.hpp"
#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/preferences.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/services/options_page.hpp"
#include "velmorine/services/player_options.hpp"
#include "velmorine/services/quality_manager.hpp"

namespace velmorine {
namespace {

// Reads, in its own frame work, whether an overlay takes the input.
struct OverlayProbe : engine::Component {
  bool taken = false;
  // The flag keeps the answer from the latest frame's update, so a test reads what a component saw
  // during that frame and not what holds when the check runs.
  void update() override { taken = screenOverlayTakesInput(); }
};

// Drives a live options page through simulated presses and frames. The engine is given the address
// of input_, a fixture member, so TearDown has to take the module out again before the fixture is
// destroyed.
class OptionsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Input::reset();
    // The bindings go in after Input::reset(), so the reset cannot undo them.
    KeyBindings::apply();
    engine::Engine::instance().addModule(&input_);
    page = &engine::GameObject::create("Options")->addComponent<OptionsPage>();
  }
  void TearDown() override {
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    EngineTest::TearDown();
  }
  // Press and release both happen before the frame runs, so the page has to notice a key that is
  // already up again. Every repeat gets its own frame: two presses of Left are two steps, 60% to
  // 50% to 40%.
  static void key(const char* name, int times = 1) {
    for (int i = 0; i < times; ++i) {
      engine::Input::inputDown(name);
      engine::Input::inputUp(name);
      frames(1);
    }
  }
  // Gives -1 when no row has the label. Cast to std::size_t that would index far outside the rows,
  // which is why tests assert the result is not negative before using it as an index.
  int rowNamed(const std::string& label) const {
    const auto rows = page->rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].label == label) return static_cast<int>(i);
    return -1;
  }

  engine::InputModule input_;
  OptionsPage* page = nullptr;
};

TEST_F(OptionsTest, KeysChooseRowsAndStepValuesWhichAreStoredAtOnce) {
  engine::AudioRecorder sound;
  page->open();
  frames(1);  // the frame that opened it takes no keys
  key("Down");
  key("Left", 2);  // music 60% -> 40%
  EXPECT_FLOAT_EQ(engine::Preferences::getFloat("MusicVolume"), 0.4f);
  EXPECT_FLOAT_EQ(sound.bus(engine::AudioBus::Music), 0.4f);
  EXPECT_EQ(page->rows()[1].value, "40%");
  // Back to the first row, master volume. It already stands at 1, so three more steps up must
  // neither pass 1 nor wrap round.
  key("Up");
  key("Right", 3);  // master stays at the top
  EXPECT_FLOAT_EQ(PlayerOptions::masterVolume(), 1);

  page->select(rowNamed("Steering"));
  key("Right");
  EXPECT_EQ(engine::Preferences::getString("ControlType"), "SWheel");
  page->select(rowNamed("Quality"));
  // AUTO is stored as no chosen mode at all. It sits next to SUPER across the end of the list, so
  // Left wraps to SUPER and Right wraps back to std::nullopt.
  key("Left");  // AUTO -> SUPER, the other way round
  EXPECT_EQ(QualityManager::chosenMode(), QualityManager::QualityMode::SUPER);
  EXPECT_EQ(engine::Preferences::getString("QualityChoice"), "SUPER");
  key("Right");
  EXPECT_EQ(QualityManager::chosenMode(), std::nullopt);

  // The ghost row shows and switches the stored "ghost" option (set from the command line too).
  const int ghost = rowNamed("Ghost car");
  ASSERT_GE(ghost, 0);
  EXPECT_EQ(page->rows()[static_cast<std::size_t>(ghost)].value, "ON");
  page->select(ghost);
  key("Right");
  // The fallback of -1 is neither ON nor OFF, so a key that was never written cannot pass for a
  // stored 0 or 1.
  EXPECT_EQ(engine::Preferences::getInt("ghost", -1), 0);
  EXPECT_FALSE(PlayerOptions::ghostShown());
  EXPECT_EQ(page->rows()[static_cast<std::size_t>(ghost)].value, "OFF");
  key("Left");
  EXPECT_EQ(engine::Preferences::getInt("ghost", -1), 1);
  // Written straight to the store, past the page: rows() has to show the stored value and not a
  // copy remembered from the last key.
  engine::Preferences::setInt("ghost", 0);
  EXPECT_EQ(page->rows()[static_cast<std::size_t>(ghost)].value, "OFF");

  // What is under the page sees the input taken up to the frame the closing key closed it.
  auto& under = engine::GameObject::create("Under")->addComponent<OverlayProbe>();
  // This one frame both closes the page and runs the probe's update, so the overlay still counts
  // as taking input although isOpen() is already false afterwards.
  key("Escape");
  EXPECT_FALSE(page->isOpen());
  EXPECT_TRUE(under.taken);
  frames(1);
  EXPECT_FALSE(under.taken);
}

TEST_F(OptionsTest, TheNameRowTypesANameAndStoresItOnlyWhenValid) {
  page->open();
  frames(1);
  const int row = rowNamed("Player name");
  ASSERT_GE(row, 0);
  // Fetches the rows anew at every call, because the text of this row changes with the typing.
  const auto value = [&] { return page->rows()[static_cast<std::size_t>(row)].value; };
  EXPECT_EQ(value(), PlayerOptions::kDefaultPlayerName);
  page->select(row);
  key("Return");
  ASSERT_TRUE(page->naming());
  key("Backspace", 6);  // all of "Driver"
  for (const char* k : {"A", "N", "N", "Space", "Space", "Left Shift", "7", "/"}) key(k);
  EXPECT_EQ(value(), "ANN  7_");  // a shift and a slash type nothing
  key("Return");                  // two spaces in a row: refused, with the reason, still typing
  EXPECT_TRUE(page->naming());
  // The row now holds the typed text, the cursor mark "_", two spaces and then the reason, so the
  // check looks for a part of the text.
  EXPECT_NE(value().find("ANN  7_  "), std::string::npos) << value();
  EXPECT_EQ(PlayerOptions::playerName(), PlayerOptions::kDefaultPlayerName);
  // Two deletions turn "ANN  7" into "ANN ", and the next 7 makes it "ANN 7", with a single space.
  key("Backspace", 2);
  key("7");
  key("Return");
  EXPECT_FALSE(page->naming());
  EXPECT_EQ(PlayerOptions::playerName(), "ANN 7");
  EXPECT_EQ(value(), "ANN 7");

  key("Return");  // Esc keeps the stored name, and the page stays open
  key("X");
  key("Escape");
  EXPECT_EQ(PlayerOptions::playerName(), "ANN 7");
  EXPECT_TRUE(page->isOpen());

  key("Return");  // never longer than a name may be
  // Far more presses than fit. The surplus is dropped while typing; had Return refused the name
  // instead, the five characters of "ANN 7" would still be stored.
  key("X", 30);
  key("Return");
  EXPECT_EQ(PlayerOptions::playerName().size(), 16u);
}

TEST_F(OptionsTest, AKeyRowTakesTheNextKeyAndEscKeepsTheOldOnes) {
  page->open();
  frames(1);
  const int camera = rowNamed("Camera view");
  ASSERT_GE(camera, 0);
  page->select(camera);
  key("Return");
  // capturing() is the index of the row waiting for a key, and -1 when none waits.
  EXPECT_EQ(page->capturing(), camera);
  EXPECT_EQ(page->rows()[static_cast<std::size_t>(camera)].value, "press a key...");
  key("V");
  EXPECT_EQ(page->capturing(), -1);
  // The new key replaces the whole list for the action, it is not added to the old one.
  EXPECT_EQ(KeyBindings::keysFor("SwitchCamera"), std::vector<std::string>{"V"});
  EXPECT_TRUE(page->isOpen());

  key("Return");
  key("Escape");  // cancels the change, and the page stays open
  EXPECT_EQ(KeyBindings::keysFor("SwitchCamera"), std::vector<std::string>{"V"});
  EXPECT_TRUE(page->isOpen());

  page->select(rowNamed("Reset keys"));
  key("Return");
  EXPECT_EQ(KeyBindings::keysFor("SwitchCamera"), std::vector<std::string>{"C"});
  page->select(rowNamed("Back"));
  key("Return");
  EXPECT_FALSE(page->isOpen());
}

TEST_F(OptionsTest, TapsOnTheArrowsStepAndTheRowsFitTheScreen) {
  page->open();
  frames(1);
  const int effects = rowNamed("Effects volume");
  const auto rects = OptionsPage::layout(1280, 720, static_cast<int>(page->rows().size()));
  const engine::Rect less = rects[static_cast<std::size_t>(effects)].less;
  // The layout measures y down from the top and contacts measure it up from the bottom, so y is
  // flipped: an arrow centred at 200 is touched at 720 - 200 = 520.
  engine::Input::contactDown(0, {less.x + less.w / 2, 720 - (less.y + less.h / 2)});
  engine::Input::contactUp(0);
  frames(2);
  EXPECT_FLOAT_EQ(engine::Preferences::getFloat("EffectsVolume"), 0.9f);
  // The tap also moves the selection to the row it changed.
  EXPECT_EQ(page->selected(), effects);

  // A 4:3 screen, a very wide one and an upright one. In all three a row must stay inside its
  // panel, with gaps between the left arrow, the value and the right arrow.
  for (auto [w, h] : {std::pair{800.f, 600.f}, {2560.f, 1080.f}, {720.f, 1280.f}}) {
    const int n = static_cast<int>(page->rows().size());
    const engine::Rect panel = OptionsPage::panelRect(w, h, n);
    for (const auto& r : OptionsPage::layout(w, h, n)) {
      EXPECT_GE(r.label.x, panel.x) << w << "x" << h;
      EXPECT_LE(r.more.x + r.more.w, panel.x + panel.w) << w << "x" << h;
      EXPECT_LE(r.label.y + r.label.h, panel.y + panel.h) << w << "x" << h;
      EXPECT_LT(r.less.x + r.less.w, r.value.x);
      EXPECT_LT(r.value.x + r.value.w, r.more.x);
    }
  }
}

// A real restart: the store is closed and opened again, and what was chosen comes back.
TEST_F(OptionsTest, StoredChoicesAreRestoredAtTheNextStart) {
  const auto file = std::filesystem::temp_directory_path() /
                    ("velmorine-options-" + std::to_string(getpid()) + ".db");
  // Clears a leftover file of the same name, so the test starts from an empty store.
  std::filesystem::remove(file);
  engine::Preferences::install(engine::SqlitePreferenceStore::open(file));
  PlayerOptions::setMasterVolume(0.7f);
  PlayerOptions::setEffectsVolume(0.25f);
  KeyBindings::setKey("HandBrake", "B");
  engine::Preferences::install(nullptr);

  // Levels and bindings are put to other values first, so that 0.7, 0.25 and the B key can come
  // back only through restore().
  engine::Audio::setMasterVolume(1);
  engine::Audio::setBusVolume(engine::AudioBus::Effects, 1);
  engine::Input::setBindings({});
  engine::Preferences::install(engine::SqlitePreferenceStore::open(file));
  engine::AudioRecorder sound;
  PlayerOptions::restore();
  EXPECT_FLOAT_EQ(sound.master(), 0.7f);
  EXPECT_FLOAT_EQ(sound.bus(engine::AudioBus::Effects), 0.25f);
  // No music volume was stored, so restore() has to apply the default.
  EXPECT_FLOAT_EQ(sound.bus(engine::AudioBus::Music), PlayerOptions::kDefaultMusicVolume);
  const auto table = engine::Input::bindings();
  EXPECT_NE(std::find(table.begin(), table.end(), engine::InputBinding{"B", "HandBrake"}),
            table.end());

  // A value no option writes is logged and the default used.
  engine::Preferences::setFloat("MusicVolume", 7);
  engine::LogCapture log;
  EXPECT_FLOAT_EQ(PlayerOptions::musicVolume(), PlayerOptions::kDefaultMusicVolume);
  EXPECT_EQ(log.count("\"MusicVolume\""), 1);
  // The file store is replaced before its file is deleted.
  engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
  std::filesystem::remove(file);
  // The levels outlast this test, so they are set back to 1 for the ones that follow.
  engine::Audio::setMasterVolume(1);
  engine::Audio::setBusVolume(engine::AudioBus::Effects, 1);
  engine::Audio::setBusVolume(engine::AudioBus::Music, 1);
}

}  // namespace
}  // namespace velmorine
