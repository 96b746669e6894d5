/*
 * Keeps one button focused, turns menu controls into focus moves and presses, and fits a frame
 * around the focused button. update() reads the input and changes the focus or the highlight;
 * lateUpdate() then places the frame from that state, so both belong to the same frame. Choices
 * are made in screen pixels, while the frame is built in world units. The focus is checked again
 * before each use, because a page may have closed since the last one.
 */
#include "velmorine/ui/focus/focus_navigator.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/component_registry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/field_reader.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/render/camera.hpp"
#include "velmorine/catalogue/key_bindings.hpp"
#include "velmorine/services/options_page.hpp"
#include "velmorine/ui/focus/focusable.hpp"

namespace velmorine {
namespace {

constexpr float kFrameGrowth = 1.04f;  // the frame stands a little outside the button

// The active scene's objects whose (first) Focusable is enabled, in scene order.
std::vector<engine::GameObject*> shownButtons() {
  // Comparing with the object's first Focusable keeps an object that carries several from being
  // listed more than once.
  std::vector<engine::GameObject*> out;
  const engine::Scene& scene = engine::Engine::instance().activeScene();
  for (Focusable* f : Focusable::all()) {
    engine::GameObject& o = f->gameObject();
    if (&o.scene() != &scene || o.isDestroyed() || !o.activeInHierarchy()) continue;
    if (f->enabled() && o.getComponent<Focusable>() == f) out.push_back(&o);
  }
  return out;
}

bool isShown(const engine::GameObject* o) {
  return o && !o->isDestroyed() && o->activeInHierarchy() && o->getComponent<Focusable>();
}

}  // namespace

// Empty when no camera draws the button or when it lies behind that camera; the searches skip such
// buttons, since they have no usable place on screen.
std::optional<engine::Vec2> FocusNavigator::screenPoint(const engine::GameObject& button) {
  const engine::Camera* camera = engine::Camera::drawing(button);
  if (!camera) return std::nullopt;
  const engine::Vec3 p = camera->worldToScreenPoint(button.transform().position());
  if (p.z <= 0) return std::nullopt;
  return engine::Vec2{p.x, p.y};
}

bool FocusNavigator::accepting() const { return !screenOverlayTakesInput(); }

void FocusNavigator::start() {
  if (engine::GameObject* f = frame.get()) f->setActive(false);
}

// Screen y grows upwards, so a larger y is higher. At equal priority, buttons at y 500 and 495
// count as one row and the smaller x wins; at 500 and 480 the upper one wins whatever its x.
// Returns null when no button can be placed on screen.
engine::GameObject* FocusNavigator::bestButton() const {
  engine::GameObject* best = nullptr;
  int bestPriority = 0;
  engine::Vec2 bestPoint;
  for (engine::GameObject* b : shownButtons()) {
    const auto p = screenPoint(*b);
    if (!p) continue;
    const int priority = b->getComponent<Focusable>()->priority;
    // Reading order: rows from the top (within a few pixels count as one row), then left.
    const bool better =
        !best || priority > bestPriority ||
        (priority == bestPriority &&
         (p->y > bestPoint.y + 8 || (std::fabs(p->y - bestPoint.y) <= 8 && p->x < bestPoint.x)));
    if (better) {
      best = b;
      bestPriority = priority;
      bestPoint = *p;
    }
  }
  return best;
}

// Keeps a focus that is still shown, even if a button of higher priority has appeared since. With
// nothing to show, the focus becomes null.
void FocusNavigator::refocusIfGone() {
  if (!isShown(focused_.get())) focused_ = bestButton();
}

void FocusNavigator::focus(engine::GameObject* button) { focused_ = button; }

// `direction` is expected to be a unit vector along one axis, so that the sums below give pixels
// along and across it.
void FocusNavigator::moveFocus(engine::Vec2 direction) {
  refocusIfGone();
  if (!highlighted_) {
    highlighted_ = true;  // the first key shows where the focus is
    return;
  }
  engine::GameObject* from = focused_.get();
  const auto origin = from ? screenPoint(*from) : std::nullopt;
  if (!origin) return;
  engine::GameObject* best = nullptr;
  float bestScore = 0;
  for (engine::GameObject* b : shownButtons()) {
    if (b == from) continue;
    const auto p = screenPoint(*b);
    if (!p) continue;
    const engine::Vec2 d = *p - *origin;
    const float along = d.x * direction.x + d.y * direction.y;
    if (along <= 1) continue;  // not in that direction
    const float across = std::fabs(d.x * direction.y - d.y * direction.x);
    // Straight ahead wins over nearer buttons far to the side.
    const float score = along + 2 * across;
    if (!best || score < bestScore) {
      best = b;
      bestScore = score;
    }
  }
  // Without a candidate in that direction the focus stays put; it does not wrap around.
  if (best) focused_ = best;
}

void FocusNavigator::pressFocused() {
  refocusIfGone();
  // The first press only reveals the focus, so the player cannot trigger a button that was not
  // visibly chosen.
  if (!highlighted_) {
    highlighted_ = true;
    return;
  }
  if (engine::GameObject* b = focused_.get()) press(*b);
}

void FocusNavigator::update() {
  using engine::Input;
  // Done before the accepting() test, so a touch hides the frame even while an overlay takes the
  // input.
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::touch(i).phase == engine::TouchPhase::Began) highlighted_ = false;
  if (!accepting()) return;
  const struct {
    const char* control;
    engine::Vec2 direction;
  } moves[] = {{KeyBindings::kMenuUp, {0, 1}},
               {KeyBindings::kMenuDown, {0, -1}},
               {KeyBindings::kMenuLeft, {-1, 0}},
               {KeyBindings::kMenuRight, {1, 0}}};
  // Takes one step for each press counted, so two quick presses within a frame move the focus
  // twice.
  for (const auto& m : moves)
    for (int n = Input::controlPresses(m.control); n > 0; --n) moveFocus(m.direction);
  if (Input::controlPressed(KeyBindings::kMenuPress)) pressFocused();
  if (Input::controlPressed(KeyBindings::kMenuBack)) {
    highlighted_ = true;
    back();
  }
}

void FocusNavigator::lateUpdate() {
  engine::GameObject* f = frame.get();
  if (!f) return;
  // Runs each frame, so the frame leaves a closed page's button without waiting for a key.
  refocusIfGone();
  engine::GameObject* b = focused_.get();
  const bool show = highlighted_ && b;
  if (f->activeSelf() != show) f->setActive(show);
  if (!show) return;
  engine::Vec3 size{0.2f, 0.2f, 0};
  if (const auto* box = b->getComponent<engine::BoxCollider>()) {
    const engine::Vec3 s = b->transform().lossyScale();
    size = {box->size.x * s.x, box->size.y * s.y, 0};
  }
  f->setLayer(b->layer());
  // Towards the camera, so the frame is drawn over the button. Under a perspective camera it
  // moves along the line of sight and shrinks to match, so it still frames the button exactly.
  engine::Vec3 at = b->transform().position();
  float shrink = 1;
  if (const engine::Camera* camera = engine::Camera::drawing(*b)) {
    if (camera->orthographic) {
      at = at - camera->transform().forward() * frameLift;
    } else {
      const engine::Vec3 toCamera = camera->transform().position() - at;
      // With a distance of 5 and a lift of 0.1 the frame shrinks to 4.9 / 5 = 0.98. A button no
      // farther away than the lift keeps its frame in place, since the move would reach or pass
      // the camera.
      const float distance = toCamera.length();
      if (distance > frameLift) {
        at = at + toCamera * (frameLift / distance);
        shrink = (distance - frameLift) / distance;
      }
    }
  }
  f->transform().setPosition(at);
  f->transform().setRotation(b->transform().rotation());
  f->transform().setLocalScale({shrink, shrink, 1});
  // Four bars around the button, of the same thickness on every side.
  const float w = size.x * kFrameGrowth + 2 * frameMargin;
  const float h = size.y * kFrameGrowth + 2 * frameMargin;
  const float t = frameThickness;
  const struct {
    engine::Vec3 at, scale;
  } bars[] = {{{0, h / 2, 0}, {w + t, t, 1}},
              {{0, -h / 2, 0}, {w + t, t, 1}},
              {{-w / 2, 0, 0}, {t, h + t, 1}},
              {{w / 2, 0, 0}, {t, h + t, 1}}};
  // A frame with fewer than four children gets only the bars it has; further children are left
  // alone.
  const int count = std::min(f->transform().childCount(), 4);
  for (int i = 0; i < count; ++i) {
    engine::Transform* bar = f->transform().child(i);
    bar->gameObject().setLayer(b->layer());
    bar->setLocalPosition(bars[i].at);
    bar->setLocalScale(bars[i].scale);
  }
}

}  // namespace velmorine

namespace velmorine {

void registerFocusable() {
  engine::ComponentRegistry::add<Focusable>(
      "Focusable", [](Focusable& c, engine::FieldReader& f) { f.field("priority", c.priority); });
}

// FocusNavigator is abstract and cannot be registered itself, so its subclasses' registrations can
// share this reader.
void readFocusFields(FocusNavigator& n, engine::FieldReader& f) {
  f.field("frame", n.frame)
      .field("frameThickness", n.frameThickness)
      .field("frameMargin", n.frameMargin)
      .field("frameLift", n.frameLift);
}

}  // namespace velmorine
