/*
 * Creates rotations from angles, axes or directions, reads them back as Euler angles and blends
 * between them. In a product the right-hand rotation is applied first. A quaternion and its
 * negation stand for the same rotation, which is why angle, nlerp and slerp look at the sign of
 * the dot product. rotateTowards builds on angle and slerp, and slerp hands nearly equal rotations
 * to nlerp.
 */
#include "engine/math/quat.hpp"

namespace engine {

Quat Quat::euler(Vec3 d) {
  // q = qy * qx * qz (z applied first, then x, then y).
  float hx = d.x * kDeg2Rad * 0.5f, hy = d.y * kDeg2Rad * 0.5f, hz = d.z * kDeg2Rad * 0.5f;
  Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 a = axis.normalized();
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  // normalized() turns very short vectors into exact zero, so this comparison also catches those.
  if (f.lengthSquared() == 0.0f) return identity();
  Vec3 r = cross(up, f);
  if (r.lengthSquared() < 1e-12f) {
    // Forward parallel to up: pick any right vector perpendicular to forward.
    r = cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
  }
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Rotation matrix with columns r, u, f.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch computes the largest component from the diagonal and divides by it, which keeps s
  // away from zero. A half turn about y has the diagonal -1, 1, -1, so the y branch runs with s =
  // 4 and gives y = 1.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

static float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which must read as 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  Quat q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine just past 1, where asin would return NaN.
  sinX = clampf(sinX, -1.0f, 1.0f);
  float ex, ey, ez;
  if (std::fabs(sinX) > 0.99999f) {
    // Gimbal lock: put all yaw into y.
    ex = std::asin(sinX);
    // At a pitch of 90 degrees yaw and roll turn about the same axis, and only their difference
    // can be recovered: euler(90, 30, 10) reads back as (90, 20, 0).
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0.0f;
  } else {
    ex = std::asin(sinX);
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  }
  return {wrap360(ex * kRad2Deg), wrap360(ey * kRad2Deg), wrap360(ez * kRad2Deg)};
}

Quat Quat::normalized() const {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return identity();
  return {x / l, y / l, z / l, w / l};
}

Vec3 Quat::operator*(Vec3 v) const {
  // Gives the same result as q * v * inverse(q) with fewer multiplications, and holds only for a
  // unit quaternion.
  Vec3 u{x, y, z};
  Vec3 t = cross(u, v) * 2.0f;
  return v + t * w + cross(u, t);
}

float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float angle(const Quat& a, const Quat& b) {
  float d = std::fabs(dot(a.normalized(), b.normalized()));
  d = std::min(d, 1.0f);
  // Single precision acos is unreliable this close to 1, so angles below about 0.16 degrees count
  // as 0.
  return d > 0.999999f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

Quat nlerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  float sign = dot(a, b) < 0.0f ? -1.0f : 1.0f;
  Quat r{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
         a.w + (b.w * sign - a.w) * t};
  return r.normalized();
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  t = clamp01(t);
  Quat bb = b;
  float c = dot(a, b);
  if (c < 0.0f) {
    c = -c;
    // Negating b keeps its rotation but makes the blend take the shorter arc.
    bb = {-b.x, -b.y, -b.z, -b.w};
  }
  // With theta near zero the divisions by sin(theta) below would break down, and over so small an
  // arc a linear blend is practically the same.
  if (c > 0.9995f) return nlerp(a, bb, t);
  float theta = std::acos(c);
  float s = std::sin(theta);
  float wa = std::sin((1.0f - t) * theta) / s;
  float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb,
              a.w * wa + bb.w * wb}
      .normalized();
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float a = angle(from, to);
  // Avoids dividing by zero and lands exactly on the target once the two are close enough.
  if (a == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit is clamped to 0 in slerp,
  // leaving the rotation in place.
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

}  // namespace engine
