/*
 * Each draw call snapshots the shared state into a command and submits it at once to the installed
 * backend, so later changes to skin, depth or matrix don't affect commands already issued.
 * Commands hold raw skin and texture pointers, which must stay valid for as long as the backend
 * uses them.
 */
#include "engine/gui/gui.hpp"

#include <set>
#include <utility>

#include "engine/platform/log.hpp"

namespace engine {
namespace {

struct GuiState {
  const GuiSkin* skin = nullptr;
  int depth = 0;
  Mat3 matrix;
  GuiBackend* backend = nullptr;
  std::set<std::pair<std::string, std::string>, std::less<>> warnedStyles;
};

GuiState& state() {
  static GuiState s;
  return s;
}

GuiCommand makeCommand(GuiCommandKind kind, Rect rect) {
  GuiCommand c;
  c.kind = kind;
  c.rect = rect;
  // Goes through the getter so that the default skin stands in for null; label and box dereference
  // this pointer unchecked.
  c.skin = Gui::skin();
  c.depth = state().depth;
  c.matrix = state().matrix;
  return c;
}

}  // namespace

void Gui::setSkin(const GuiSkin* skin) { state().skin = skin; }
const GuiSkin* Gui::skin() { return state().skin ? state().skin : GuiSkin::defaultSkin(); }
void Gui::setDepth(int depth) { state().depth = depth; }
int Gui::depth() { return state().depth; }
Mat3 Gui::matrix() { return state().matrix; }
void Gui::setMatrix(const Mat3& m) { state().matrix = m; }

void Gui::rotateAroundPivot(float degrees, Vec2 pivot) {
  // The rightmost factor acts first: the existing matrix, then pivot to origin, rotation and back.
  // Starting from identity, 90 degrees about (100, 50) takes (110, 50) to (10, 0), (0, 10) and
  // finally (100, 60).
  state().matrix = Mat3::translation(pivot) * Mat3::rotation(degrees) *
                   Mat3::translation({-pivot.x, -pivot.y}) * state().matrix;
}

void Gui::drawTexture(Rect rect, const Texture* texture) {
  if (!texture) return;
  GuiCommand c = makeCommand(GuiCommandKind::Texture, rect);
  c.texture = texture;
  if (auto* b = state().backend) b->submit(c);
}

void Gui::label(Rect rect, std::string_view text, std::string_view styleName) {
  GuiCommand c = makeCommand(GuiCommandKind::Label, rect);
  c.text = std::string(text);
  c.styleName = std::string(styleName);
  if (const GuiTextStyle* s = c.skin->findStyle(styleName)) {
    c.style = *s;
  } else {
    c.style = c.skin->label;
    // The name "label" falls back silently, as it means the skin's label style anyway. For others,
    // emplace reports true only on first insertion, which limits the warning to one per skin and
    // style.
    if (styleName != "label" &&
        state().warnedStyles.emplace(c.skin->name(), std::string(styleName)).second)
      log::warning("GUI style not found in skin " + c.skin->name() + ": " + std::string(styleName));
  }
  if (auto* b = state().backend) b->submit(c);
}

void Gui::box(Rect rect, std::string_view text) {
  GuiCommand c = makeCommand(GuiCommandKind::Box, rect);
  c.text = std::string(text);
  c.styleName = "box";
  c.style = c.skin->box;
  if (auto* b = state().backend) b->submit(c);
}

// The backend and the set of styles already warned about survive a reset.
void Gui::resetState() {
  state().skin = nullptr;
  state().depth = 0;
  state().matrix = Mat3::identity();
}

void Gui::beginFrame() {
  resetState();
  if (auto* b = state().backend) b->beginFrame();
}

void Gui::endFrame() {
  if (auto* b = state().backend) b->endFrame();
}

void Gui::setBackend(GuiBackend* backend) { state().backend = backend; }
GuiBackend* Gui::backend() { return state().backend; }

}  // namespace engine
