#pragma once
// An int the caller's contract keeps non-negative (a count, or an index already checked against
// its container) as a container index. A negative value is a programmer error: asserted, not
// clamped.
#include <cstddef>

#include "engine/core/assert.hpp"

namespace engine {

inline std::size_t toIndex(int i) {
  VELMORINE_ASSERT(i >= 0, "a negative index or count");
  return static_cast<std::size_t>(i);
}

}  // namespace engine
