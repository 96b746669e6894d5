// The window backend turns SDL mouse and finger events into contacts; no display is needed.
#include "engine/input/window_input.hpp"

#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/input/input.hpp"

namespace engine {
namespace {

// Builds a mouse event. SDL_Event is a union, so motion and button events must fill different
// members, and the rest stays zero.
SDL_Event mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window from its top left corner, unlike the
// mouse, which uses window points.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(WindowInput, TheMouseIsFingerZeroInPixelsFromTheBottomLeft) {
  Input::reset();
  WindowInput w;
  w.setSizes(640, 360, 1280, 720);              // a high-DPI screen: two pixels per point
  w.handleEvent(mouse(SDL_MOUSEMOTION, 5, 5));  // no button: no touch
  w.handleEvent(mouse(SDL_MOUSEBUTTONDOWN, 100, 60));
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 0);
  // x is 100 * 2 = 200. y is flipped before scaling: (360 - 60) * 2 = 600.
  EXPECT_EQ(Input::touch(0).position, (Vec2{200, 600}));
  w.handleEvent(mouse(SDL_MOUSEMOTION, 110, 60));
  Input::beginFrame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  // A drag of 10 points is 20 pixels.
  EXPECT_EQ(Input::touch(0).deltaPosition, (Vec2{20, 0}));
  w.handleEvent(mouse(SDL_MOUSEBUTTONUP, 110, 60));
  Input::beginFrame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  Input::beginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  Input::reset();
}

TEST(WindowInput, FingersGetSmallIdsThatAreReusedAfterLifting) {
  Input::reset();
  WindowInput w;
  w.setSizes(1280, 720, 1280, 720);
  // SDL's finger ids can be any number, so they are mapped to small ones. These start at 1, as 0
  // is the mouse.
  w.handleEvent(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  w.handleEvent(finger(SDL_FINGERDOWN, 9002, 0.75f, 1.0f));
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touch(0).fingerId, 1);
  EXPECT_EQ(Input::touch(0).position, (Vec2{320, 360}));
  EXPECT_EQ(Input::touch(1).fingerId, 2);
  // 0.75 * 1280 = 960, and a y of 1.0 is the bottom edge, which becomes 0.
  EXPECT_EQ(Input::touch(1).position, (Vec2{960, 0}));
  w.handleEvent(finger(SDL_FINGERUP, 9001, 0.25f, 0.5f));
  // The first frame reports the lift and the second drops the touch.
  Input::beginFrame();
  Input::beginFrame();
  w.handleEvent(finger(SDL_FINGERDOWN, 9003, 0.5f, 0.5f));
  Input::beginFrame();
  ASSERT_EQ(Input::touchCount(), 2);
  // Touches stay in order of arrival, so the newcomer comes second despite its lower id.
  EXPECT_EQ(Input::touch(0).fingerId, 2);
  EXPECT_EQ(Input::touch(1).fingerId, 1);  // the freed id comes back
  EXPECT_EQ(Input::touch(1).phase, TouchPhase::Began);
  Input::reset();
}

// Builds a key event from a scancode. The repeat flag marks events SDL sends while a key is held
// down.
SDL_Event key(Uint32 type, SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(WindowInput, KeysAndPadButtonsGoDownAndUpByName) {
  Input::reset();
  const auto saved = Input::bindings();
  Input::setBindings({{"C", "Camera"}, {"Left", "Steer"}, {"Pad:a", "Gas"}});
  WindowInput w;
  w.handleEvent(key(SDL_KEYDOWN, SDL_SCANCODE_C));
  // Down and up both arrive before the frame, and the press still counts.
  w.handleEvent(key(SDL_KEYUP, SDL_SCANCODE_C));
  w.handleEvent(key(SDL_KEYDOWN, SDL_SCANCODE_LEFT));
  w.handleEvent(key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, true));  // auto-repeat
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  w.handleEvent(pad);
  Input::beginFrame();
  EXPECT_EQ(Input::controlPresses("Camera"), 1);
  EXPECT_EQ(Input::controlPresses("Steer"), 1);
  EXPECT_TRUE(Input::controlHeld("Gas"));
  // Names are listed in order of pressing, and the auto-repeat adds no second Left.
  EXPECT_EQ(Input::pressedInputs(), (std::vector<std::string>{"C", "Left", "Pad:a"}));

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;  // the key-ups go to another window
  // Losing focus releases held keys and pad buttons, which would otherwise stay stuck.
  w.handleEvent(focus);
  Input::beginFrame();
  EXPECT_FALSE(Input::controlHeld("Steer"));
  EXPECT_FALSE(Input::controlHeld("Gas"));
  EXPECT_EQ(WindowInput::padAxisName(SDL_CONTROLLER_AXIS_LEFTX), "Pad:leftx");
  // Bindings outlive Input::reset(), so they are restored separately.
  Input::setBindings(saved);
  Input::reset();
}

}  // namespace
}  // namespace engine
