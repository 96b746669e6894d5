#include "velmorine/services/service_components.hpp"

#include "velmorine/services/sound_effects.hpp"

namespace velmorine {

void registerServiceComponents() { SoundEffects::registerType(); }

}  // namespace velmorine
