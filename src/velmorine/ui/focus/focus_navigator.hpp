#pragma once
// Playing buttons with the keyboard and gamepad: one of the active Focusable buttons holds the
// focus; the menu controls (see KeyBindings: arrows / d-pad / left stick, Enter / A, Esc / B)
// move it to the nearest button on screen in that direction, press it, or go back. A frame
// object (`frame`, optional, a root object) is laid over the focused button: its first four
// children are the bars above, below, left and right of the button's collider, `frameThickness`
// thick and `frameMargin` outside it, so the focus shows clearly. It shows from the first menu
// key and hides again when the screen is touched or clicked, since touches pick their own buttons.
//
// When the focused button goes away (its page closed), the focus moves to the best button of
// what is shown now (highest priority, then top left). While accepting() is false (a page is
// loading, or an overlay such as an ad or the options page takes the input) every menu key is
// ignored.
// What pressing and going back do is the subclass's: the menu clicks the button's UIElement, the
// race popups publish the button's name as the input sampler's click.
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class FocusNavigator : public engine::Component {
 public:
  engine::Ref<engine::GameObject> frame;
  float frameThickness = 0.05f;  // world units
  float frameMargin = 0.04f;
  float frameLift = 0.1f;  // towards the camera

  engine::GameObject* focused() const { return focused_.get(); }
  bool highlighted() const { return highlighted_; }

  void start() override;
  void update() override;
  void lateUpdate() override;

  // The steps the menu keys take, also for tests. Each one first shows the highlight; the first
  // move only shows it where the focus already is.
  void moveFocus(engine::Vec2 direction);
  void pressFocused();
  void focus(engine::GameObject* button);

 protected:
  virtual bool accepting() const;
  virtual void press(engine::GameObject& button) = 0;
  // Esc / B. Nothing by default.
  virtual void back() {}

  // The screen pixel of a button, as the camera that draws it shows it.
  static std::optional<engine::Vec2> screenPoint(const engine::GameObject& button);

 private:
  void refocusIfGone();
  engine::GameObject* bestButton() const;
  engine::Ref<engine::GameObject> focused_;
  bool highlighted_ = false;
};

}  // namespace velmorine

namespace engine {
class FieldReader;
}

namespace velmorine {

// Registers "Focusable" for scene data (the menu and the race display both call it).
void registerFocusable();
// Reads the navigator's scene fields: "frame", "frameThickness", "frameMargin", "frameLift".
void readFocusFields(FocusNavigator& navigator, engine::FieldReader& fields);

}  // namespace velmorine
