/*
 * Flips a component's enabled flag, refreshing its place in the engine's frame passes before
 * running the matching hook.
 */
#include "engine/core/component.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject().transform(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_ && !owner_->isDestroyed() && owner_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Engine::instance().refreshLive(this);
  // Before awake the flag is only stored; Engine::componentActivated reads it later.
  if (destroyed_ || !owner_ || !owner_->activeInHierarchy() || !awoken_) return;
  if (enabled && !enableCalled_) {
    // Set before the call, so setEnabled(false) inside onEnable still runs onDisable.
    enableCalled_ = true;
    onEnable();
  } else if (!enabled && enableCalled_) {
    enableCalled_ = false;
    onDisable();
  }
}

}  // namespace engine
