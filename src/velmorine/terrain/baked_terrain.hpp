#pragma once
// A landscape generated from a fixed seed text when the scene loads (the hills around the
// mountain roads, the dunes of the desert): the heightmap generator fills the heights and the
// object gets a mesh renderer drawing them. The object's position is the terrain's corner.
#include <string>

#include "engine/core/component.hpp"
#include "engine/math/vec.hpp"

namespace velmorine {

class BakedTerrain : public engine::Component {
 public:
  std::string seedText = "velmorine";
  engine::Vec3 size{4000, 600, 4000};
  int resolution = 129;  // 2^k + 1 samples a side, 17 to 1025
  bool surroundedByMountains = false;
  engine::Color color{0.45f, 0.42f, 0.35f, 1};

  void awake() override;
  // Lowest and highest generated height (normalised), for tests and tools.
  float minHeight = 0, maxHeight = 0;
};

}  // namespace velmorine
