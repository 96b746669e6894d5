#pragma once
// A spawn position of the checkpoint chain. The starter position makes a random neighbour create
// the first checkpoint; each passed checkpoint makes a random neighbour of the position that
// created it create the next one. A position without neighbours ends the chain.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace velmorine {

class CheckpointBornPositionScript : public engine::Component {
 public:
  std::string checkpointPrefab;  // template path of the checkpoint (it carries a CheckpointScript)
  std::vector<engine::Ref<CheckpointBornPositionScript>> nearPositions;
  bool isStarter = false;

  void start() override;

  // A neighbour drawn uniformly creates a checkpoint; nothing when there is no neighbour.
  void sendBornCommandToRandomNearBornPosition();
  // Creates a checkpoint here, with this position as its parent.
  void doBorn();
  void checkPointPassedEvent() { sendBornCommandToRandomNearBornPosition(); }
};

}  // namespace velmorine
