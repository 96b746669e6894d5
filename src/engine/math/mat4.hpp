#pragma once
// Column-major 4x4 matrix for transforms and cameras.
#include "engine/math/quat.hpp"

namespace engine {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

  static Mat4 identity() { return {}; }
  static Mat4 trs(Vec3 t, const Quat& r, Vec3 s);
  // Left-handed perspective (camera looks along +z), depth mapped to -1..1 as OpenGL expects.
  static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
  // Orthographic projection with `halfHeight` world units from centre to top edge.
  static Mat4 orthographic(float halfHeight, float aspect, float zNear, float zFar);
  // View matrix of a camera placed at `position` with rotation `rotation`.
  static Mat4 view(Vec3 position, const Quat& rotation);

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(Vec3 p) const;
  Vec4 transform(Vec4 v) const;
  Mat4 inverse() const;
};

}  // namespace engine
