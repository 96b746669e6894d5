#pragma once
// Approximate comparisons for the math tests; a failure names the components that differ.
#include <gtest/gtest.h>

#include "engine/math/quat.hpp"

namespace math_expect {

inline void near(engine::Vec3 a, engine::Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}

// Same rotation: q and -q are the same rotation, so the angle between them is compared.
inline void sameRotation(const engine::Quat& a, const engine::Quat& b, float degrees = 0.05f) {
  EXPECT_LE(engine::angle(a, b), degrees);
}

inline void unit(const engine::Quat& q) { EXPECT_NEAR(engine::dot(q, q), 1.0f, 1e-5f); }

}  // namespace math_expect
