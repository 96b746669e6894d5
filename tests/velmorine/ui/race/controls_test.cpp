/*
 * Builds small scenes around the race control components and checks what they show after a set
 * number of frames. A test creates its objects, writes the player's input into the shared
 * sampler's controls or a setting into the stored preferences, steps with frames(), then reads
 * back transforms, colours or active flags. Input has to be written before the step that should
 * show it. Several expectations are tied to exact frame counts, so an extra frame in the middle of
 * a test changes the expected number.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.hpp"
#include "engine/platform/preferences.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/catalogue/game_settings.hpp"
#include "velmorine/ui/race/control_type_switcher.hpp"
#include "velmorine/ui/race/game_ui_anchor.hpp"
#include "velmorine/ui/race/gas_pedal_script.hpp"
#include "velmorine/ui/race/race_ui_fixture.hpp"
#include "velmorine/ui/race/reverse_pedal_script.hpp"
#include "velmorine/ui/race/steering_wheel_script.hpp"
#include "velmorine/ui/race/switch_script.hpp"

namespace velmorine {
namespace {

using ControlsTest = testing::RaceUiTest;
using CT = GameSettings::controlType;

struct Groups {
  engine::GameObject* wheel;
  engine::GameObject* buttons;
};

// Wires the switcher's two references by hand. The control type has to be stored before the next
// frame, because that frame already decides which group shows.
Groups makeSwitcher() {
  engine::GameObject* controls = engine::GameObject::create("Controls");
  Groups g{testing::child(controls, "SteeringWheelGroup"),
           testing::child(controls, "LeftRightButtons")};
  auto& s = controls->addComponent<ControlTypeSwitcher>();
  s.steeringWheel = g.wheel;
  s.leftRightButtons = g.buttons;
  return g;
}

TEST_F(ControlsTest, EachControlTypeShowsItsGroupWhenFirstActive) {
  struct Case {
    CT type;
    bool wheel, buttons;
  };
  for (Case c : {Case{CT::LRButtons, false, true}, Case{CT::SWheel, true, false},
                 Case{CT::Gyro, false, false},
                 Case{CT::None, false, true}}) {  // None: nothing stored, so LRButtons
    // A new engine and an empty preference store for each case: without them the type stored by
    // the case before would still be there, and None could not stand for "nothing stored".
    engine::Engine::instance().reset();
    engine::Preferences::install(std::make_unique<engine::MemoryPreferenceStore>());
    if (c.type != CT::None) GameSettings::setControlType(c.type);
    Groups g = makeSwitcher();
    frames(1);
    EXPECT_EQ(g.wheel->activeSelf(), c.wheel) << GameSettings::name(c.type);
    EXPECT_EQ(g.buttons->activeSelf(), c.buttons) << GameSettings::name(c.type);
  }
}

// The switcher looks at the setting again by counting frames, not seconds, so a change made in a
// menu that freezes time still shows.
TEST_F(ControlsTest, AChangedControlTypeShowsOnTheFortiethFrameEvenWithTimeFrozen) {
  GameSettings::setControlType(CT::LRButtons);
  Groups g = makeSwitcher();
  frames(1);  // frame 1
  engine::Time::setTimeScale(0);
  GameSettings::setControlType(CT::SWheel);
  frames(38);  // frames 2..39
  EXPECT_TRUE(g.buttons->activeSelf());
  EXPECT_FALSE(g.wheel->activeSelf());
  frames(1);  // frame 40
  EXPECT_FALSE(g.buttons->activeSelf());
  EXPECT_TRUE(g.wheel->activeSelf());
  // Forty more frames end on frame 80, late enough for the next look at the setting. Gyro hides
  // both groups.
  GameSettings::setControlType(CT::Gyro);
  frames(40);
  EXPECT_FALSE(g.buttons->activeSelf());
  EXPECT_FALSE(g.wheel->activeSelf());
}

TEST_F(ControlsTest, GasSnapsWhileReverseEasesInAndOut) {
  engine::GameObject* gas = engine::GameObject::create("GasPedal");
  // Unequal x and y show that the press scales both authored values: 0.2 becomes 0.16 and 0.4
  // becomes 0.32, a factor of 0.8.
  gas->transform().setLocalScale({0.2f, 0.4f, 1});
  gas->addComponent<GasPedalScript>();
  engine::GameObject* rev = engine::GameObject::create("ReversePedal");
  rev->transform().setLocalScale({1, 1, 1});
  rev->addComponent<ReversePedalScript>();
  DriverControls& controls = heldSampler().controls;
  // One frame with nothing pressed, so both scripts start from the authored scale.
  frames(1);

  // Both pressed together: both show pressed.
  controls.forward = 1;
  controls.reverse = 1;
  frames(1);
  EXPECT_FLOAT_EQ(gas->transform().localScale().x, 0.16f);
  EXPECT_FLOAT_EQ(gas->transform().localScale().y, 0.32f);
  EXPECT_FLOAT_EQ(rev->transform().localScale().x, 1 - 0.3f * 0.2f);  // 0.3 of the way to 0.8
  frames(1);
  // Easing covers 0.3 of the distance that is left, not of the whole: from 0.94 there is 0.14 to
  // go, which gives 0.898.
  EXPECT_FLOAT_EQ(rev->transform().localScale().x, 0.94f - 0.3f * 0.14f);
  frames(20);
  // After 22 pressed frames the gap is 0.2 * 0.7^22, below 0.0001, so the tolerance hides no
  // missing step.
  EXPECT_NEAR(rev->transform().localScale().x, 0.8f, 1e-3f);
  EXPECT_FLOAT_EQ(gas->transform().localScale().x, 0.16f);

  controls.forward = 0;
  controls.reverse = 0;
  frames(1);
  EXPECT_FLOAT_EQ(gas->transform().localScale().x, 0.2f);
  EXPECT_NEAR(rev->transform().localScale().x, 0.8f + 0.4f * 0.2f, 1e-3f);  // 0.4 of the way back
  frames(30);
  EXPECT_NEAR(rev->transform().localScale().x, 1, 1e-4f);
}

TEST_F(ControlsTest, TheWheelImageTurnsSeventyDegreesAgainstTheSteering) {
  engine::GameObject* wheel = engine::GameObject::create("SteeringWheel");
  wheel->addComponent<SteeringWheelScript>();
  DriverControls& controls = heldSampler().controls;
  // The angle follows the roll directly, -70 degrees times roll, with no easing. Euler angles read
  // back from 0 to 360, so -70 appears as 290, and a roll of -0.5 gives +35 one frame later.
  controls.roll = 1;
  frames(1);
  EXPECT_NEAR(wheel->transform().eulerAngles().z, 290, 1e-3f);  // -70 degrees
  controls.roll = -0.5f;
  frames(1);
  EXPECT_NEAR(wheel->transform().eulerAngles().z, 35, 1e-3f);
}

TEST_F(ControlsTest, AnAssistSwitchedOffTurnsItsToggleDarkRedAndBack) {
  const engine::Color authored{0.2f, 0.6f, 1, 1};
  engine::GameObject* toggles[3];
  // The object's name is all that tells a SwitchScript which assist it shows, so these must match
  // the order of the flags below.
  const char* names[3] = {"ABS", "ESP", "TC"};
  for (int i = 0; i < 3; ++i) {
    toggles[i] = engine::GameObject::create(names[i]);
    toggles[i]->addComponent<engine::MeshRenderer>().material().color = authored;
    toggles[i]->addComponent<SwitchScript>();
  }
  auto color = [&](int i) {
    return toggles[i]->getComponent<engine::MeshRenderer>()->material().color;
  };
  // The scripts see the authored colour in this frame, before any flag goes off; it is the colour
  // they must return to.
  frames(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(color(i), authored) << names[i];

  DriverControls& controls = heldSampler().controls;
  bool* flags[3] = {&controls.abs, &controls.esp, &controls.tc};
  // One flag at a time, with all three toggles checked, so a toggle that follows the wrong flag is
  // caught.
  for (int i = 0; i < 3; ++i) {
    *flags[i] = false;
    frames(1);
    for (int j = 0; j < 3; ++j)
      EXPECT_EQ(color(j), j == i ? SwitchScript::kOffColor : authored)
          << names[i] << " off, " << names[j];
    EXPECT_FLOAT_EQ(SwitchScript::kOffColor.r, 189.0f / 255.0f);
    *flags[i] = true;
    frames(1);
    EXPECT_EQ(color(i), authored) << names[i];
  }
}

TEST_F(ControlsTest, AnchorsPinToTheScreenEdgesAndLeftWinsOverRight) {
  engine::Engine::instance().setScreenSize(1920, 1080);
  struct Case {
    bool right, left;
    float x;
  };
  // The display is one unit high, so the edges lie at half the aspect ratio: 0.5 * 1920 / 1080 =
  // 0.8888889. With neither side set, x stays at 0.3.
  const Case cases[] = {{true, false, 0.8888889f},
                        {false, true, -0.8888889f},
                        {true, true, -0.8888889f},
                        {false, false, 0.3f}};
  std::vector<engine::GameObject*> objects;
  for (const Case& c : cases) {
    engine::GameObject* o = engine::GameObject::create("Group");
    o->transform().setPosition({0.3f, -0.25f, 5});
    auto& a = o->addComponent<GameUIAnchor>();
    a.right = c.right;
    a.left = c.left;
    objects.push_back(o);
  }
  frames(1);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const engine::Vec3 p = objects[i]->transform().position();
    EXPECT_NEAR(p.x, cases[i].x, 1e-5f) << "case " << i;
    EXPECT_FLOAT_EQ(p.y, -0.25f);
    EXPECT_FLOAT_EQ(p.z, 5);
    EXPECT_NEAR(objects[i]->getComponent<GameUIAnchor>()->ratio, 16.0f / 9.0f, 1e-5f);
  }
  // A later screen size (a resize, fullscreen) is followed in the next frame.
  engine::Engine::instance().setScreenSize(1000, 1000);
  frames(1);
  EXPECT_NEAR(objects[0]->transform().position().x, 0.5f, 1e-5f);
  EXPECT_NEAR(objects[2]->transform().position().x, -0.5f, 1e-5f);
}

TEST_F(ControlsTest, CornerGroupsAndPopupsShrinkOnNarrowScreensAndFollowResizes) {
  // A top-right group under a parent at the display's centre, shrinking below a square screen,
  // and a popup whose 1.0 x 0.5 panel must fit.
  engine::GameObject* display = engine::GameObject::create("Display");
  display->transform().setPosition({0, -500, 5});
  engine::GameObject* corner = engine::GameObject::create("Corner");
  corner->transform().setParent(&display->transform(), false);
  auto& c = corner->addComponent<GameUIAnchor>();
  c.right = c.top = true;
  c.offset = {-0.1f, -0.05f};
  // Below this ratio the group scales with the ratio: 720 / 1280 gives 0.5625. At 1 or wider it
  // keeps its full size.
  c.narrowRatio = 1;
  engine::GameObject* popup = engine::GameObject::create("Popup");
  popup->transform().setParent(&display->transform(), false);
  popup->transform().setLocalPosition({0, 0, -1});
  auto& p = popup->addComponent<GameUIAnchor>();
  p.fit = {1.0f, 0.5f};

  struct Case {
    int w, h;
    float cornerScale, popupScale;
  };
  // The wide screen comes after the narrow one on purpose: the scale must return to 1, not build
  // on 0.5625. The popup's 0.5225 leaves 0.04 of the narrow screen's 0.5625 width free.
  for (const Case& k : {Case{1280, 720, 1, 1}, Case{800, 600, 1, 1},
                        Case{720, 1280, 0.5625f, 0.5225f}, Case{2560, 1080, 1, 1}}) {
    SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h));
    engine::Engine::instance().setScreenSize(k.w, k.h);
    frames(1);
    const float ratio = float(k.w) / float(k.h);
    const engine::Vec3 at = corner->transform().position();
    // The offset shrinks with the group: on the narrow screen x is 0.28125 - 0.05625 = 0.225.
    EXPECT_NEAR(at.x, 0.5f * ratio - 0.1f * k.cornerScale, 1e-5f);
    // A wider tolerance than for x, since floats near 500 are about 0.00003 apart.
    EXPECT_NEAR(at.y, -500 + 0.5f - 0.05f * k.cornerScale, 1e-4f);
    EXPECT_NEAR(corner->transform().localScale().x, k.cornerScale, 1e-5f);
    EXPECT_NEAR(popup->transform().localScale().y, k.popupScale, 1e-4f);
    EXPECT_FLOAT_EQ(popup->transform().localPosition().z, -1);
  }
}

}  // namespace
}  // namespace velmorine
