/*
 * Moves the checkpoint chain from one spawn position to the next. A position picks one of its
 * nearPositions, and that neighbour creates the checkpoint at its own pose and becomes its parent.
 * Once passed, the checkpoint calls back into that parent, so the next draw is made among the
 * parent's neighbours.
 */
#include "velmorine/driving/track/checkpoint_born_position_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "velmorine/driving/track/checkpoint_script.hpp"

namespace velmorine {

void CheckpointBornPositionScript::start() {
  // The position's own mesh is only a placement aid.
  if (auto* mesh = gameObject().getComponent<engine::MeshRenderer>()) mesh->setEnabled(false);
  if (isStarter) sendBornCommandToRandomNearBornPosition();
}

void CheckpointBornPositionScript::sendBornCommandToRandomNearBornPosition() {
  const int n = static_cast<int>(nearPositions.size());
  if (n <= 0) return;
  // The upper bound is exclusive: with three neighbours the index is 0, 1 or 2. The early return
  // above keeps an empty list from being indexed.
  CheckpointBornPositionScript* next = nearPositions[engine::Random::range(0, n)].get();
  if (!next) {
    engine::log::warning("CheckpointBornPositionScript: a neighbour of " + gameObject().name() +
                         " is gone; the checkpoint chain ends");
    return;
  }
  next->doBorn();
}

void CheckpointBornPositionScript::doBorn() {
  engine::GameObject* checkpoint = engine::Resources::instantiate(
      checkpointPrefab, transform().position(), transform().rotation());
  if (!checkpoint) return;  // the loader logged why
  if (auto* script = checkpoint->getComponent<CheckpointScript>()) {
    // Without a parent the checkpoint could still be passed, but makePassed would create no
    // successor.
    script->setParentPosition(this);
  } else {
    engine::log::error("Checkpoint template \"" + checkpointPrefab + "\" has no CheckpointScript");
  }
}

}  // namespace velmorine
