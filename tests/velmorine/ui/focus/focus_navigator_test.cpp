// The keyboard focus over buttons laid out on screen: which button a direction key reaches,
// which one a page starts with, and when the keys are ignored.
#include "velmorine/ui/focus/focus_navigator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/layers.hpp"
#include "engine/input/input.hpp"
#include "engine/input/input_module.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/render/camera.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/ui/focus/focusable.hpp"

namespace velmorine {
namespace {

// Records presses and back calls instead of acting on them, so a test can see what the keys led
// to.
class RecordingFocus : public FocusNavigator {
 public:
  std::vector<std::string> pressed;
  int backs = 0;
  bool open = true;

 protected:
  // The open flag can only add a reason to refuse keys; the base class's own conditions still
  // apply.
  bool accepting() const override { return open && FocusNavigator::accepting(); }
  void press(engine::GameObject& button) override { pressed.push_back(button.name()); }
  void back() override { ++backs; }
};

class FocusNavigatorTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Input::reset();
    KeyBindings::apply();
    // The engine keeps a pointer to this member, so TearDown has to remove it before the fixture
    // is destroyed.
    engine::Engine::instance().addModule(&input_);
    engine::Engine::instance().setScreenSize(1280, 720);
    auto* cam = engine::GameObject::create("UICamera");
    cam->transform().setPosition({0, 0, -5});
    auto& c = cam->addComponent<engine::Camera>();
    c.orthographic = true;
    // Half a unit up and down makes the view 1 unit high and 1280 / 720, about 1.78, wide. The
    // buttons below, at most 0.4 from the centre, all lie inside it.
    c.orthographicSize = 0.5f;
    frameObject = engine::GameObject::create("Frame");
    // The order matters: the frame test takes child 0 as the top bar.
    for (const char* bar : {"Top", "Bottom", "Left", "Right"})
      engine::GameObject::create(bar)->transform().setParent(&frameObject->transform(), false);
    nav = &engine::GameObject::create("Navigator")->addComponent<RecordingFocus>();
    nav->frame = frameObject;
    nav->frameThickness = 0.01f;
    nav->frameMargin = 0;
  }
  void TearDown() override {
    engine::Engine::instance().removeModule(&input_);
    engine::Input::reset();
    EngineTest::TearDown();
  }
  // Makes a button 0.2 wide and 0.1 high around its position. The priority lets a page name the
  // button it starts with.
  static engine::GameObject* button(const char* name, float x, float y, int priority = 0) {
    auto* o = engine::GameObject::create(name);
    o->transform().setPosition({x, y, 0});
    o->addComponent<engine::BoxCollider>().size = {0.2f, 0.1f, 0.05f};
    o->addComponent<Focusable>().priority = priority;
    return o;
  }
  // Both the press and the release are queued before the single frame, so one call is one complete
  // key stroke.
  static void key(const char* name) {
    engine::Input::inputDown(name);
    engine::Input::inputUp(name);
    frames(1);
  }
  std::string focusedName() const { return nav->focused() ? nav->focused()->name() : ""; }

  engine::InputModule input_;
  engine::GameObject* frameObject = nullptr;
  RecordingFocus* nav = nullptr;
};

TEST_F(FocusNavigatorTest, ArrowsReachTheButtonStraightAheadAndTheFirstKeyOnlyShowsTheFocus) {
  button("TopLeft", -0.4f, 0.3f);
  button("TopRight", 0.4f, 0.3f);
  button("Middle", 0, 0, 1);  // the page's own choice
  button("NearDiagonal", 0.15f, -0.12f);
  button("FarBelow", 0, -0.4f);
  frames(1);
  // The frame stays hidden until a key is used, even though there are buttons to focus.
  EXPECT_FALSE(frameObject->activeSelf());
  key("Down");  // shows the focus where it is
  EXPECT_EQ(focusedName(), "Middle");
  EXPECT_TRUE(frameObject->activeSelf());
  key("Down");  // straight below beats nearer but off to the side
  EXPECT_EQ(focusedName(), "FarBelow");
  key("Down");  // nothing further: stays
  EXPECT_EQ(focusedName(), "FarBelow");
  key("Up");
  key("Up");
  key("Left");
  // Only the last stop of the three moves is checked, not the buttons passed on the way.
  EXPECT_EQ(focusedName(), "TopLeft");
  key("Return");
  EXPECT_EQ(nav->pressed, std::vector<std::string>{"TopLeft"});
  // The frame stands around the button.
  const engine::Transform& top = *frameObject->transform().child(0);
  // Half the button's height is 0.05, so the bar is expected at 0.3 + 0.052 = 0.352, just outside
  // the upper edge.
  EXPECT_NEAR(top.position().y, 0.3f + 0.05f * 1.04f, 1e-4f);
  EXPECT_NEAR(frameObject->transform().position().x, -0.4f, 1e-4f);
}

TEST_F(FocusNavigatorTest, AClosedPageHandsTheFocusOnAndTouchesHideIt) {
  engine::GameObject* page = engine::GameObject::create("Page");
  engine::GameObject* a = button("A", -0.2f, 0);
  a->transform().setParent(&page->transform(), false);
  button("B", 0.2f, -0.3f);
  frames(1);
  key("Escape");
  EXPECT_EQ(nav->backs, 1);
  // The back key also brings up the focus. Both buttons have priority 0 here, and A is the one
  // chosen.
  EXPECT_EQ(focusedName(), "A");
  // Only the parent is switched off; A goes with it, and the navigator notices on the next frame
  // without a key.
  page->setActive(false);
  frames(1);
  EXPECT_EQ(focusedName(), "B");
  EXPECT_TRUE(frameObject->activeSelf());
  engine::Input::contactDown(0, {10, 10});
  frames(1);
  EXPECT_FALSE(nav->highlighted());
  EXPECT_FALSE(frameObject->activeSelf());
  // The contact is lifted so that the keys below are not tested with a finger still on the screen.
  engine::Input::contactUp(0);

  nav->open = false;  // loading, or an ad over the screen
  key("Return");
  // The first key after hiding would only show the focus, so it takes a second one to prove that a
  // press is ignored too.
  key("Return");
  EXPECT_TRUE(nav->pressed.empty());
  EXPECT_FALSE(nav->highlighted());
}

}  // namespace
}  // namespace velmorine
