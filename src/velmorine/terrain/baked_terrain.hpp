#pragma once
// A landscape generated from a fixed seed text (the hills around the mountain roads, the dunes
// of the desert): the heightmap generator fills the heights and the object gets a mesh renderer
// drawing them. The object's position is the terrain's corner. The landscape is generated when
// it is first needed (its mesh drawn, or its heights asked for), so a run without a window never
// pays for it; a resolution the generator refuses is reported when the object awakes.
#include <memory>
#include <string>
#include <vector>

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
  // Lowest and highest generated height (normalised), for tests and tools; 0 when the
  // resolution was refused. Generates the landscape if it has not been yet.
  float minHeight() const;
  float maxHeight() const;

  // The heights of one landscape, generated once and shared with the renderer's mesh.
  struct Landscape;

 private:
  std::shared_ptr<Landscape> landscape_;
};

}  // namespace velmorine
