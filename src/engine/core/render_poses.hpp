#pragma once
// Poses to draw moving bodies with between physics steps. Physics moves a body's transform once
// per 0.02 s step; a frame that falls between two steps draws the body part of the way from the
// pose before the last step to the pose after it, by how far the frame's game time lies past that
// step, so motion is smooth at any frame rate (one step behind the simulation). The transforms
// themselves keep the stepped poses: game logic, physics and headless runs never see these.
// A body whose transform was moved since its step (a teleport, a repair) is drawn where it is.
// Off until a window run turns it on.
#include "engine/math/mat4.hpp"
#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine {

class Transform;

class RenderPoses {
 public:
  struct Pose {
    Vec3 position;
    Quat rotation;
  };

  static void setEnabled(bool on);
  static bool enabled();
  // After a physics step at game time `stepTime`: the body's transform went from `before` to
  // `after` (world poses).
  static void stepped(const Transform& body, Pose before, Pose after, double stepTime);
  static void forget(const Transform& body);
  static void clear();

  // How far this frame lies between the last step and the next, 0 to 1.
  static float fraction();
  // The world pose to draw `t` with (its own pose unless it is a stepped body).
  static Pose pose(const Transform& t);
  // The world matrix to draw `t` with: its own, moved along with the nearest stepped body it
  // belongs to (itself or an ancestor).
  static Mat4 worldMatrix(const Transform& t);
};

}  // namespace engine
