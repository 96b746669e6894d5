#pragma once
// A finish line: every entry of a collider whose root object is on the "Player" layer reports
// "finish"; the modes decide what it means.
#include "engine/core/component.hpp"

namespace velmorine {

class FinishPositionScript : public engine::Component {
 public:
  void onTriggerEnter(const engine::TriggerEnter& enter) override;
};

}  // namespace velmorine
