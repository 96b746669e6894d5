#pragma once
// The information line of the race display: each frame, when GameManager::gameInfo differs from
// the text last written, the 3D text of its object is rewritten.
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class InfoTextScript : public engine::Component {
 public:
  std::string info;                        // the text last written
  engine::Ref<engine::TextMesh> textMesh;  // found on the same object when first active

  void start() override;
  void update() override;
};

}  // namespace velmorine
