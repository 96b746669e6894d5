/*
 * Each update reads the colour, scale or rotation back from the object, moves it one step and
 * writes it again, so these effects advance per frame and run faster at a higher frame rate. The
 * flip-book differs: it works out its picture from game time. Where a start method records the
 * authored colour, scale or angles, later updates measure from that value. The wobble can also go
 * idle, and a timed call to animate() wakes it.
 */
#include "velmorine/ui/menu/menu_effects.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/platform/random.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

using engine::Color;
using engine::Quat;
using engine::Vec3;

// ---- blinking text ----

void ColorChangeScript::start() {
  if (auto* t = gameObject().getComponent<engine::TextMesh>()) startColor = t->color();
}

void ColorChangeScript::update() {
  auto* t = gameObject().getComponent<engine::TextMesh>();
  if (!t) return;
  Color c = t->color();
  // Red alone decides when to turn, and alpha is forced to 1. From red 1 with the defaults, the
  // 32nd step gives 0.488, below 1 - 0.5, so the text brightens again until red reaches 1.
  if (toDown) {
    c = {c.r - changeValue, c.g - changeValue, c.b - changeValue, 1};
    if (c.r < startColor.r - range || c.r <= 0) toDown = false;
  } else {
    c = {c.r + changeValue, c.g + changeValue, c.b + changeValue, 1};
    if (c.r > startColor.r + range || c.r >= 1) toDown = true;
  }
  t->setColor(c);
}

// ---- flip-book ----

int GifScript::frameIndex(float t, float fps, int count) {
  if (count <= 0) return 0;
  // At 10 frames per second, t = 0.25 gives 2.5 and picks 2, while t = 0.75 gives 7.5 and picks 8,
  // which is 2 in a list of six. A negative remainder is lifted back into range below.
  double v = std::nearbyint(static_cast<double>(t) * fps);  // default rounding: halves to even
  long long i = static_cast<long long>(v) % count;
  return static_cast<int>(i < 0 ? i + count : i);
}

void GifScript::update() {
  if (frames.empty()) return;
  auto* r = gameObject().getComponent<engine::MeshRenderer>();
  if (!r) return;
  const std::string& name =
      frames[frameIndex(engine::Time::time(), framesPerSecond, static_cast<int>(frames.size()))];
  if (r->material().textureName() != name) r->material().setTexture(name);
}

// ---- spinning wheel ----

void MenuWheelScript::update() {
  // The counter starts at 0, so a speed is drawn before the first turn and then every 170 frames.
  if (frameCounter % 170 == 0)
    randRotationSpeed = engine::Random::range(rotationSpeed - 0.3f, rotationSpeed + 0.3f);
  ++frameCounter;
  Vec3 e = transform().eulerAngles();
  Quat target = Quat::euler(e.x, e.y, e.z - rotationStep);
  // The target is always one step ahead of the present angle, so the wheel never arrives: a
  // fraction of 0.65 turns it about 6.5 of the 10 degrees each frame.
  transform().setRotation(engine::slerp(transform().rotation(), target, randRotationSpeed));
}

// ---- pulsing size ----

void SizeChangeAnimationScript::start() { startScale = transform().localScale(); }

void SizeChangeAnimationScript::update() {
  float f = engine::clamp01(scaleSpeed);
  Vec3 s = transform().localScale();
  if (back) {
    s = engine::lerp(s, startScale, f);
    // Easing only closes in on its goal, so a small tolerance on x ends each half of the pulse.
    if (std::fabs(s.x - startScale.x) < 0.0005f) back = false;
  } else {
    Vec3 big = startScale + scaleSize;
    s = engine::lerp(s, big, f);
    if (std::fabs(s.x - big.x) < 0.0005f) back = true;
  }
  transform().setLocalScale(s);
}

// ---- damped wobble ----

void TrembleAnimationScript::start() {
  invoke([this] { animate(); }, animationaStartDelay);
}

void TrembleAnimationScript::animate() {
  rotationTarget = {0, 0, animationMagnitude};
  isAnimate = true;
}

void TrembleAnimationScript::update() {
  if (!isAnimate) return;
  transform().setLocalRotation(
      engine::nlerp(transform().localRotation(), Quat::euler(rotationTarget), animationSpeed));
  float z = transform().localEulerAngles().z;
  // The second test matches a negative target with an angle read as positive: -45 may read as 315,
  // and 315 - 360 + 45 is 0.
  bool reached =
      std::fabs(z - rotationTarget.z) < 1.5f || std::fabs(z - 360.0f - rotationTarget.z) < 1.5f;
  if (!reached) return;
  if (rotationTarget == Vec3{}) {
    isAnimate = false;
    invoke([this] { animate(); }, timeInatervalBetweenAnimations);
  } else {
    // Each swing changes side and loses a tenth with the default step: -45, 40.5, -36.45. At 2
    // degrees or less the target becomes zero, and reaching that ends the wobble.
    rotationTarget = rotationTarget / extinctionStep - rotationTarget;
    if (rotationTarget.length() <= 2) rotationTarget = {};
  }
}

// ---- turntable ----

void RotateScript::start() { startRotation = transform().eulerAngles(); }

void RotateScript::update() {
  Vec3 e = transform().eulerAngles();
  Quat spin = Quat::euler(e.x, e.y + rotationStep, e.z);
  Quat upright = Quat::euler(startRotation.x, e.y, startRotation.z);
  // The goal leans slightly toward the starting x and z tilt while keeping the present heading, so
  // tilt fades as the object turns. Untilted, the defaults give 5 * 0.91 * 0.06, about 0.27
  // degrees a frame.
  Quat goal = engine::slerp(spin, upright, rotateBackTime);
  transform().setRotation(engine::slerp(transform().rotation(), goal, rotationTime));
}

}  // namespace velmorine
