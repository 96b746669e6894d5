/*
 * Keeps the world pose before and after the latest step for each body given to stepped(), and
 * blends the two when drawing code asks for pose() or worldMatrix(). Both go through
 * interpolated(), which uses an entry only while the transform still has its stepped pose. Entries
 * are keyed by address, so forget() or clear() must drop one before another transform can take
 * that address.
 */
#include "engine/core/render_poses.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"

namespace engine {
namespace {

struct Entry {
  RenderPoses::Pose before, after;
};

struct State {
  bool enabled = false;
  double stepTime = 0;
  std::unordered_map<const Transform*, Entry> bodies;
};

State& state() {
  static State s;
  return s;
}

bool same(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const Quat& a, const Quat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The pose to draw for a stepped body, or false when it is not one or was moved since its step.
bool interpolated(const Transform& t, const Entry*& entry, RenderPoses::Pose& out) {
  auto& s = state();
  auto it = s.bodies.find(&t);
  if (it == s.bodies.end()) return false;
  entry = &it->second;
  // Compared exactly, without tolerance. `entry` is already set at this point, which lets
  // worldMatrix() tell a moved body from one that was never stepped.
  if (!same(t.position(), entry->after.position) || !same(t.rotation(), entry->after.rotation))
    return false;
  float a = RenderPoses::fraction();
  out.position = entry->before.position + (entry->after.position - entry->before.position) * a;
  out.rotation = slerp(entry->before.rotation, entry->after.rotation, a);
  return true;
}

}  // namespace

void RenderPoses::setEnabled(bool on) {
  state().enabled = on;
  // stepped() ignores bodies while this is off, so kept entries would be out of date when it is
  // turned on again.
  if (!on) state().bodies.clear();
}
bool RenderPoses::enabled() { return state().enabled; }

void RenderPoses::stepped(const Transform& body, Pose before, Pose after, double stepTime) {
  auto& s = state();
  if (!s.enabled) return;
  s.bodies[&body] = {before, after};
  // One time serves all bodies, so fraction() is the same for each of them within a frame.
  s.stepTime = stepTime;
}

void RenderPoses::forget(const Transform& body) { state().bodies.erase(&body); }
void RenderPoses::clear() { state().bodies.clear(); }

float RenderPoses::fraction() {
  // With a last step at 1.00 s and a step of 0.02 s, a frame at 1.015 s gives 0.75. The clamp
  // prevents drawing past the newer pose, and a result that is not finite falls back to that pose.
  double f = (double(Time::time()) - state().stepTime) / double(Time::kFixedDeltaTime);
  return std::isfinite(f) ? float(std::clamp(f, 0.0, 1.0)) : 1.0f;
}

RenderPoses::Pose RenderPoses::pose(const Transform& t) {
  const Entry* entry = nullptr;
  Pose p;
  if (state().enabled && interpolated(t, entry, p)) return p;
  return {t.position(), t.rotation()};
}

Mat4 RenderPoses::worldMatrix(const Transform& t) {
  Mat4 own = t.localToWorldMatrix();
  auto& s = state();
  if (!s.enabled || s.bodies.empty()) return own;
  for (const Transform* x = &t; x; x = x->parent()) {
    const Entry* entry = nullptr;
    Pose drawn;
    if (!interpolated(*x, entry, drawn)) {
      if (entry) return own;  // a stepped body moved by game code: drawn where it is
      continue;
    }
    // Move the whole subtree by the difference between the drawn pose and the stepped one.
    Mat4 stepped = Mat4::trs(entry->after.position, entry->after.rotation, Vec3::one());
    Mat4 moved = Mat4::trs(drawn.position, drawn.rotation, Vec3::one());
    // Takes the stepped pose off and puts the drawn one on: with a body stepped to x = 2 but drawn
    // at 1.5, a child at 3 is drawn at 2.5. Both matrices have unit scale, so the scale in `own`
    // is kept.
    return moved * stepped.inverse() * own;
  }
  return own;
}

}  // namespace engine
