#pragma once
// What the catalogue keeps for a run lives in the engine's persistent scene, as GameManager does:
// it outlasts every scene load, and a reset engine (the end of a run, the mission survey between
// missions, a test's fresh start) starts without it. Main thread only.
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/core/scene.hpp"

namespace velmorine {

// The run's one T, empty until its owner fills it.
template <class T>
std::unique_ptr<T>& runSlot() {
  struct Slot {
    std::unique_ptr<T> value;
  };
  engine::Scene& scene = engine::Engine::instance().persistentScene();
  if (Slot* slot = scene.service<Slot>()) return slot->value;
  return scene.emplaceService<Slot>().value;
}

}  // namespace velmorine
