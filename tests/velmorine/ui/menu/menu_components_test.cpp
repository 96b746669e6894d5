/*
 * Runs the menu's small scripts one at a time on bare game objects, without loading a scene. The
 * component tests add a script, let time pass with frames or runFor, and read back the text,
 * position, rotation or active flags it produced. The static helpers are called directly with
 * fixed inputs, so those checks need no objects.
 */
#include "engine/core/game_object.hpp"
#include "engine/render/text_mesh.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/ui/menu/level_container_script.hpp"
#include "velmorine/ui/menu/menu_effects.hpp"
#include "velmorine/ui/menu/menu_slide_effect.hpp"
#include "velmorine/ui/menu/number_text_change_script.hpp"
#include "velmorine/ui/menu/progress_bar_script.hpp"

using namespace velmorine;
using engine::GameObject;
using engine::Vec3;

namespace {

class MenuComponentsTest : public testing_support::EngineTest {};

TEST_F(MenuComponentsTest, CountingNumberFormatAndStopsExactlyAtItsTarget) {
  EXPECT_EQ(NumberTextChangeScript::formatValue(5), "05.0");
  EXPECT_EQ(NumberTextChangeScript::formatValue(85), "85.0");
  EXPECT_EQ(NumberTextChangeScript::formatValue(100), "100.0");
  GameObject* o = GameObject::create("n");
  auto& text = o->addComponent<engine::TextMesh>();
  auto& n = o->addComponent<NumberTextChangeScript>();
  EXPECT_EQ(text.text(), "00.0");
  n.set(85.5f);
  // Counting up from 0, 85 whole steps take 8.5 s, and the last half unit has to land on 85.5
  // rather than overshoot to 86.
  runFor(9.0f);  // one unit every 0.1 s
  EXPECT_EQ(text.text(), "85.5");
  n.set(85.5f);  // same target: nothing to count
  EXPECT_FLOAT_EQ(n.currentValue, 85.5f);
}

TEST_F(MenuComponentsTest, SegmentedBarLightsSegmentsByPercentage) {
  GameObject* bar = GameObject::create("bar");
  auto& p = bar->addComponent<ProgressBarScript>();
  for (int i = 0; i < 20; ++i) {
    GameObject* s = GameObject::create("s" + std::to_string(i));
    s->setActive(false);
    p.items.push_back(s);
  }
  // Takes effect without a frame: 50 percent of 20 segments is 10, so indexes 0 to 9 turn on.
  p.extrimSet(50);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(p.items[i]->activeSelf(), i < 10) << i;
  p.setProgressStatus(80, 100);
  frames(60);
  EXPECT_FLOAT_EQ(p.currentPercent, 80);
  EXPECT_FALSE(p.isLerp);
}

TEST_F(MenuComponentsTest, SlideShowsFromBelowAndHideEndsInactiveAtItsLowPlace) {
  GameObject* car = GameObject::create("car");
  car->transform().setPosition({0, 1, 0});
  auto& slide = car->addComponent<MenuSlideEffect>();
  slide.show();
  // The object drops 10 units below its placed height at once, 1 - 10 = -9, before any frame runs.
  EXPECT_FLOAT_EQ(car->transform().position().y, -9);
  runFor(2.0f);
  EXPECT_TRUE(slide.command.empty());
  EXPECT_NEAR(car->transform().position().y, 1, 0.1f);
  slide.hide();
  runFor(2.0f);
  EXPECT_FALSE(car->activeSelf());
  EXPECT_FLOAT_EQ(car->transform().position().y, -9);
}

TEST_F(MenuComponentsTest, FlipBookFrameIndexRoundsHalvesToEven) {
  EXPECT_EQ(GifScript::frameIndex(0.125f, 4, 8), 0);  // 0.5 -> 0
  EXPECT_EQ(GifScript::frameIndex(0.375f, 4, 8), 2);  // 1.5 -> 2
  EXPECT_EQ(GifScript::frameIndex(0.25f, 10, 8), 2);  // 2.5 -> 2
  EXPECT_EQ(GifScript::frameIndex(0.8f, 10, 8), 0);   // the cycle repeats every 0.8 s
  EXPECT_EQ(GifScript::frameIndex(3.0f, 10, 1), 0);
}

TEST_F(MenuComponentsTest, WobbleSwingsWithShrinkingAlternatingTargets) {
  GameObject* o = GameObject::create("lock");
  auto& w = o->addComponent<TrembleAnimationScript>();
  runFor(1.05f);  // the first swing starts after the start delay
  EXPECT_FLOAT_EQ(w.rotationTarget.z, -45);
  std::vector<float> targets{w.rotationTarget.z};
  // Single frames keep a target from being missed between samples, and the cap ends the loop if
  // the wobble never settles.
  for (int i = 0; i < 20000 && w.rotationTarget != Vec3{}; ++i) {
    frames(1);
    if (w.rotationTarget.z != targets.back()) targets.push_back(w.rotationTarget.z);
  }
  ASSERT_GE(targets.size(), 4u);
  EXPECT_FLOAT_EQ(targets[1], 40.5f);
  EXPECT_FLOAT_EQ(targets[2], -36.45f);
  EXPECT_EQ(targets.back(), 0.0f);                       // settles at rest ...
  EXPECT_GT(std::fabs(targets[targets.size() - 2]), 2);  // ... after the last swing above 2 degrees
  // Each target is -0.9 times the one before. 45 x 0.9^29 is about 2.12; the next, about 1.91,
  // would be under 2, so the target becomes zero instead.
  EXPECT_NEAR(std::fabs(targets[targets.size() - 2]), 2.12f, 0.01f);
}

TEST_F(MenuComponentsTest, MissionIdsComeFromObjectNames) {
  EXPECT_EQ(MissionObjectScript::idFromName("3"), 3);
  EXPECT_EQ(MissionObjectScript::idFromName("Mission"), 0);
  // Digits followed by a letter give 0, not 2: the name has to be a number as a whole.
  EXPECT_EQ(MissionObjectScript::idFromName("2b"), 0);
}

TEST_F(MenuComponentsTest, TurntableSpinsAboutTheVerticalAxis) {
  GameObject* t = GameObject::create("turntable");
  t->addComponent<RotateScript>();
  frames(101);
  float y = t->transform().eulerAngles().y;
  EXPECT_GT(y, 20);  // roughly 0.27 degrees a frame once it has spun up
  EXPECT_LT(y, 30);
}

}  // namespace
