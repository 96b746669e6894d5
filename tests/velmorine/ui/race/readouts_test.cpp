/*
 * Checks the texts, stars and gauges that a race display reads from the game session and the
 * selected car. Each test builds only the object it needs, attaches the script under test, writes
 * the state it follows, and counts frames until the display changes. The star and gauge tests
 * reset the engine between rounds, so each round has to build its objects again.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/race/abstract_type.hpp"
#include "velmorine/ui/race/checkpoints_info_script.hpp"
#include "velmorine/ui/race/info_text_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/speedometer_script.hpp"
#include "velmorine/ui/race/stars_manager.hpp"

namespace velmorine {
namespace {

using ReadoutsTest = testing::RaceUiTest;

// A race type that awards the same number of stars whatever the session holds, so a test can
// choose the count directly.
class FixedStars : public AbstractType {
 public:
  explicit FixedStars(int n) : n_(n) {}
  int calculateLevelStars(const RaceSession&) override { return n_; }

 private:
  int n_;
};

TEST_F(ReadoutsTest, ANewCheckpointTextFlashesRedForThirtyFramesAndARepeatDoesNot) {
  engine::GameObject* o = engine::GameObject::create("CheckpointsInfo");
  auto& text = o->addComponent<engine::TextMesh>();
  o->addComponent<CheckpointsInfoScript>();
  frames(5);  // the empty text of a new race matches: white
  EXPECT_EQ(text.color(), engine::Color::white());

  game().session().checkPointInfo = "1/4";
  frames(1);
  EXPECT_EQ(text.text(), "1/4");
  EXPECT_EQ(text.color(), engine::Color::red());
  // The frame that brought the new text is the first red one; these 29 make 30, and the frame
  // after them is white again.
  frames(29);
  EXPECT_EQ(text.color(), engine::Color::red());
  frames(1);
  EXPECT_EQ(text.color(), engine::Color::white());

  game().session().checkPointInfo = "1/4";  // the same text again: no flash
  frames(3);
  EXPECT_EQ(text.color(), engine::Color::white());

  game().session().checkPointInfo = "2/4";
  frames(20);
  game().session().checkPointInfo = "3/4";  // while still red: the 30 frames start again
  frames(1);
  EXPECT_EQ(text.text(), "3/4");
  // The change to "3/4" came after 20 red frames. Had the count run on, the text would be white
  // after 10 more; instead it gets a full 30, the first of them in the frame above.
  frames(29);
  EXPECT_EQ(text.color(), engine::Color::red());
  frames(1);
  EXPECT_EQ(text.color(), engine::Color::white());
}

TEST_F(ReadoutsTest, TheInfoLineFollowsGameInfo) {
  engine::GameObject* o = engine::GameObject::create("InfoText");
  auto& text = o->addComponent<engine::TextMesh>();
  auto& info = o->addComponent<InfoTextScript>();
  // The line is copied as it stands, trailing newline included.
  game().session().gameInfo = "Car Uncocked: Audi\n";
  frames(1);
  EXPECT_EQ(text.text(), "Car Uncocked: Audi\n");
  EXPECT_EQ(info.info, "Car Uncocked: Audi\n");
  game().session().gameInfo.clear();
  frames(1);
  EXPECT_EQ(text.text(), "");
}

// The win popup's star display: three groups of 1, 2 and 3 inactive images.
engine::GameObject* makeStars() {
  engine::GameObject* stars = engine::GameObject::create("Stars");
  // Closed before the component is added, so that the star timing runs from the moment a test
  // opens the display.
  stars->setActive(false);
  for (int g = 0; g < 3; ++g) {
    engine::GameObject* group = testing::child(stars, "Group" + std::to_string(g + 1), false);
    // With i running up to and including g, group 0 gets one image and group 2 gets three.
    for (int i = 0; i <= g; ++i) testing::child(group, "Star" + std::to_string(i + 1), false);
  }
  stars->addComponent<StarsManager>();
  return stars;
}

// Adds each child's own active flag as 0 or 1. A child counts even if the group above it is
// closed.
int activeImages(engine::GameObject* group) {
  int n = 0;
  for (int i = 0; i < group->transform().childCount(); ++i)
    n += group->transform().child(i)->gameObject().activeSelf();
  return n;
}

// Children keep the order makeStars() created them in, so index 0 is "Group1", the group for one
// star.
engine::GameObject* group(engine::GameObject* stars, int i) {
  return &stars->transform().child(i)->gameObject();
}

TEST_F(ReadoutsTest, StarsAppearEveryTwentyEighthFrameWithTheClickWhileTimeIsFrozen) {
  for (int n = 1; n <= 3; ++n) {
    // The reset also removes the fixture's sound player, so one is built again below. The recorder
    // belongs to the fixture and is emptied separately, which makes the counts start at 0 for each
    // n.
    engine::Engine::instance().reset();
    sounds.clear();
    engine::GameObject* sfx = engine::GameObject::create("SoundEffects");
    sfx->addComponent<engine::AudioSource>();
    sfx->addComponent<SoundEffects>().buttonClick = &clickClip;
    GameManager::instance().session().gameTypeHandler = std::make_unique<FixedStars>(n);
    game().session().isGameFinished = game().session().isWin = true;
    engine::GameObject* stars = makeStars();
    // With time standing still, the stars can only be paced by frames.
    engine::Time::setTimeScale(0);  // the result popup holds time
    frames(1);
    stars->setActive(true);  // the win popup opens
    frames(1);
    for (int g = 0; g < 3; ++g)
      EXPECT_EQ(group(stars, g)->activeSelf(), g == n - 1) << n << " stars, group " << g;
    engine::GameObject* holder = group(stars, n - 1);
    EXPECT_EQ(activeImages(holder), 0);
    for (int s = 1; s <= n; ++s) {
      // One frame has already run since opening, so star 1 is missing in frame 27 and appears in
      // frame 28. The single frame at the end of the loop puts the next round in the same
      // position: stars 2 and 3 come in frames 56 and 84.
      frames(26);
      EXPECT_EQ(activeImages(holder), s - 1) << "star " << s;
      frames(1);
      EXPECT_EQ(activeImages(holder), s) << "star " << s;
      EXPECT_TRUE(holder->transform().child(s - 1)->gameObject().activeSelf());
      EXPECT_EQ(sounds.played().size(), std::size_t(s));
      frames(1);
    }
    // Long enough for another star, were one due; the recorder must still hold exactly n clicks.
    frames(100);
    EXPECT_EQ(sounds.played(), std::vector<std::string>(std::size_t(n), "click"));
  }
}

TEST_F(ReadoutsTest, ALossLeavesTheStarGroupsClosed) {
  GameManager::instance().session().gameTypeHandler = std::make_unique<FixedStars>(3);
  // isWin stays false while the handler would grant three stars, so the loss alone keeps the
  // groups closed.
  game().session().isGameFinished = true;
  engine::GameObject* stars = makeStars();
  stars->setActive(true);
  // Beyond frame 84, by which a win would have shown all three stars.
  frames(100);
  for (int g = 0; g < 3; ++g) EXPECT_FALSE(group(stars, g)->activeSelf());
  EXPECT_TRUE(sounds.played().empty());
}

TEST_F(ReadoutsTest, TheCarsGaugeNumberPicksTheGaugeAndOtherNumbersGetGaugeTwo) {
  struct Case {
    const char* car;
    int gauge;
  };
  // Lamborghini 3, Audi 1, Mustang 4, Chevrolet 0; an unknown car has no number.
  for (Case c : {Case{"Lamborghini", 3}, Case{"Audi", 1}, Case{"Mustang", 4}, Case{"Chevrolet", 2},
                 Case{"NoSuchCar", 2}}) {
    // Clears the previous car's holder and gauges, so the new script starts with its own set.
    engine::Engine::instance().reset();
    Registry::setSelectedVehicle(c.car);
    engine::GameObject* holder = engine::GameObject::create("Speedometer");
    auto& script = holder->addComponent<SpeedometerScript>();
    engine::GameObject* gauges[4];
    for (int i = 0; i < 4; ++i)
      gauges[i] = testing::child(holder, "speedometer" + std::to_string(i + 1), false);
    script.speedometer1 = gauges[0];
    script.speedometer2 = gauges[1];
    script.speedometer3 = gauges[2];
    script.speedometer4 = gauges[3];
    frames(1);
    // Checks all four gauges, so a second one left open fails as well as a wrong one. Chevrolet,
    // with number 0, and the unknown car both expect gauge 2.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(gauges[i]->activeSelf(), i + 1 == c.gauge) << c.car << " gauge " << i + 1;
  }
}

}  // namespace
}  // namespace velmorine
