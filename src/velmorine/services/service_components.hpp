#pragma once
// Makes the service components usable from scene and template files ("SoundEffects").
namespace velmorine {

void registerServiceComponents();

}  // namespace velmorine
