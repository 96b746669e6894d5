#pragma once
// The immediate-mode GUI facade, used by components inside onGui(). Coordinates are pixels from
// the top-left of the screen, y down. Every call is turned into a GuiCommand carrying the state
// at the time of the call (skin, depth, matrix) and handed to the installed backend: the window's
// Dear ImGui renderer, or a GuiRecorder in tests and headless runs. Without a backend calls are
// dropped.
//
// Depth follows the classic rule: commands with a lower depth are drawn over those with a higher
// depth; equal depths keep their call order.
#include <string>
#include <string_view>

#include "engine/gui/gui_skin.hpp"
#include "engine/gui/mat3.hpp"
#include "engine/gui/texture.hpp"

namespace engine {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const Rect&) const = default;
};

enum class GuiCommandKind { Texture, Label, Box };

struct GuiCommand {
  GuiCommandKind kind = GuiCommandKind::Label;
  Rect rect;
  std::string text;       // label and box text
  std::string styleName;  // label: the requested style name; box: "box"
  GuiTextStyle style;     // the style resolved from the skin
  const Texture* texture = nullptr;
  const GuiSkin* skin = nullptr;
  int depth = 0;
  Mat3 matrix;
};

class GuiBackend {
 public:
  virtual ~GuiBackend() = default;
  virtual void beginFrame() {}
  virtual void submit(const GuiCommand& command) = 0;
  virtual void endFrame() {}
};

class Gui {
 public:
  static void setSkin(const GuiSkin* skin);
  // The current skin; the default skin while none is set.
  static const GuiSkin* skin();
  static void setDepth(int depth);
  static int depth();

  // Draws the texture stretched over the rectangle. A null texture draws nothing.
  static void drawTexture(Rect rect, const Texture* texture);
  // Draws text in the rectangle with the skin's style of that name (a missing style logs once
  // per skin and style and falls back to the skin's label style).
  static void label(Rect rect, std::string_view text, std::string_view styleName = "label");
  // A filled box with centred text, in the skin's box style.
  static void box(Rect rect, std::string_view text);

  static Mat3 matrix();
  static void setMatrix(const Mat3& m);
  // Pre-multiplies the matrix by a rotation of `degrees` (positive = clockwise on screen) about
  // `pivot`, given in the current GUI space.
  static void rotateAroundPivot(float degrees, Vec2 pivot);

  // Engine side. `beginFrame` resets skin, depth and matrix and tells the backend a new frame
  // starts; `endFrame` lets the backend draw what it collected.
  static void beginFrame();
  static void endFrame();
  // Resets skin, depth and matrix (the engine calls this before each component's GUI pass).
  static void resetState();
  static void setBackend(GuiBackend* backend);
  static GuiBackend* backend();
};

}  // namespace engine
