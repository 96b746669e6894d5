#pragma once
// The checkpoint counter of the race display. Each frame it copies GameManager::checkPointInfo
// into the 3D text of its object; a new text shows opaque red, and 30 frames after the last change
// it turns opaque white. The same text arriving again starts no new flash.
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/text_mesh.hpp"

namespace velmorine {

class CheckpointsInfoScript : public engine::Component {
 public:
  static constexpr int kFlashFrames = 30;

  engine::Ref<engine::TextMesh> textMesh;  // found on the same object when first active
  int frameCounter = 0;                    // frames since the text last changed

  void start() override;
  void update() override;
};

}  // namespace velmorine
