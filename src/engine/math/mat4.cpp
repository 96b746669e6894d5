/*
 * Builds transform and camera matrices and applies, multiplies and inverts them. Matrices act on
 * column vectors, so in a product the right-hand one is applied first and translation sits in
 * column 3. A fresh Mat4 is the identity, and the builders rely on that for the cells they leave
 * unset. A camera's view comes from trs followed by inverse, and transformPoint goes through
 * transform before dividing by w.
 */
#include "engine/math/mat4.hpp"

namespace engine {

Mat4 Mat4::trs(Vec3 t, const Quat& r, Vec3 s) {
  // A quaternion that is not of unit length would add unwanted scaling to the matrix.
  Quat q = r.normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat4 o;
  // Each rotation column is multiplied by one scale component, so a point is scaled first, then
  // rotated, then translated.
  o.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  o.at(1, 0) = (2 * (xy + wz)) * s.x;
  o.at(2, 0) = (2 * (xz - wy)) * s.x;
  o.at(0, 1) = (2 * (xy - wz)) * s.y;
  o.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  o.at(2, 1) = (2 * (yz + wx)) * s.y;
  o.at(0, 2) = (2 * (xz + wy)) * s.z;
  o.at(1, 2) = (2 * (yz - wx)) * s.z;
  o.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  o.at(0, 3) = t.x;
  o.at(1, 3) = t.y;
  o.at(2, 3) = t.z;
  return o;
}

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
  Mat4 o;
  // Clears the identity's diagonal, since the bottom right cell must be 0 here for w to be the
  // view depth alone.
  for (float& v : o.m) v = 0;
  o.at(0, 0) = t / aspect;
  o.at(1, 1) = t;
  o.at(2, 2) = (f + n) / (f - n);
  // Together with the cell before it, this gives depth -1 at z = n and 1 at z = f after the
  // division by w.
  o.at(2, 3) = -2.0f * f * n / (f - n);
  o.at(3, 2) = 1.0f;
  return o;
}

Mat4 Mat4::orthographic(float halfHeight, float aspect, float n, float f) {
  Mat4 o;
  // With halfHeight 5 and aspect 2, x from -10 to 10 and y from -5 to 5 fill the range -1 to 1.
  o.at(0, 0) = 1.0f / (halfHeight * aspect);
  o.at(1, 1) = 1.0f / halfHeight;
  o.at(2, 2) = 2.0f / (f - n);
  o.at(2, 3) = -(f + n) / (f - n);
  return o;
}

Mat4 Mat4::view(Vec3 position, const Quat& rotation) {
  return trs(position, rotation, Vec3::one()).inverse();
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  Vec4 v = transform({p.x, p.y, p.z, 1});
  // Projections leave the depth in w and need the division. A w of 0 has no finite point, so the
  // undivided values are returned.
  if (v.w != 0 && v.w != 1) return {v.x / v.w, v.y / v.w, v.z / v.w};
  return {v.x, v.y, v.z};
}

Vec4 Mat4::transform(Vec4 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Mat4 Mat4::inverse() const {
  // Gauss-Jordan elimination; matrices here are always invertible transforms or projections.
  float a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = at(r, c);
      a[r][c + 4] = r == c ? 1.0f : 0.0f;
    }
  for (int c = 0; c < 4; ++c) {
    // Taking the row with the largest value in this column avoids dividing by zero or by a tiny
    // number, which would magnify rounding errors.
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (pivot != c)
      for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    // Copied first because the division below overwrites a[c][c] while the rest of the row still
    // needs the old value.
    float p = a[c][c];
    // No usable pivot means the matrix is singular, and the result is then the identity.
    if (std::fabs(p) < 1e-20f) return identity();
    for (int k = 0; k < 8; ++k) a[c][k] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      float f = a[r][c];
      for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
    }
  }
  Mat4 o;
  // The left half is now the identity, so the right half holds the inverse.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) o.at(r, c) = a[r][c + 4];
  return o;
}

}  // namespace engine
