#pragma once
// 2D affine transform of GUI space (pixels, origin top-left, y down), row-major 3x3.
// A point p maps to (m[0][0]*x + m[0][1]*y + m[0][2], m[1][0]*x + m[1][1]*y + m[1][2]).
#include "engine/math/vec.hpp"

namespace engine {

struct Mat3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  static constexpr Mat3 identity() { return {}; }
  static constexpr Mat3 translation(Vec2 t) {
    Mat3 r;
    r.m[0][2] = t.x;
    r.m[1][2] = t.y;
    return r;
  }
  static constexpr Mat3 scale(float factor) {
    Mat3 r;
    r.m[0][0] = factor;
    r.m[1][1] = factor;
    return r;
  }
  // Rotation by `degrees`, positive = clockwise as seen on a y-down screen.
  static Mat3 rotation(float degrees) {
    float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
    Mat3 r;
    r.m[0][0] = c;
    r.m[0][1] = -s;
    r.m[1][0] = s;
    r.m[1][1] = c;
    return r;
  }

  constexpr Mat3 operator*(const Mat3& o) const {
    Mat3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
  constexpr Vec2 apply(Vec2 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2], m[1][0] * p.x + m[1][1] * p.y + m[1][2]};
  }
  constexpr bool isIdentity() const { return *this == Mat3{}; }
  constexpr bool operator==(const Mat3& o) const {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        if (m[i][j] != o.m[i][j]) return false;
    return true;
  }
};

}  // namespace engine
