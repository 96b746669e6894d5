#pragma once
// A half-line from `origin` along the unit vector `direction`.
#include "engine/math/vec.hpp"

namespace engine {

struct Ray {
  Vec3 origin;
  Vec3 direction{0, 0, 1};
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
