#pragma once
// Rotations as unit quaternions (x, y, z, w). Euler angles are in degrees and applied in the
// order z, then x, then y (roll, pitch, yaw), the convention the scene data and the game use;
// Euler angles read back lie in 0..360.
#include "engine/math/vec.hpp"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {0, 0, 0, 1}; }

  static Quat euler(Vec3 degrees);
  static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
  static Quat angleAxis(float degrees, Vec3 axis);
  // The rotation whose forward (+z) axis looks along `forward` with `up` as near to up as
  // possible. A zero forward gives the identity.
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

  Vec3 eulerAngles() const;
  Quat normalized() const;
  Quat inverse() const { return {-x, -y, -z, w}; }
  constexpr bool operator==(const Quat&) const = default;

  Quat operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  Vec3 operator*(Vec3 v) const;  // rotates v
};

float dot(const Quat& a, const Quat& b);
// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
// Normalised linear interpolation, t clamped to 0..1 (takes the short way round).
Quat nlerp(const Quat& a, const Quat& b, float t);
// Spherical interpolation, t clamped to 0..1.
Quat slerp(const Quat& a, const Quat& b, float t);
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);

}  // namespace engine
