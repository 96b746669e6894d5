#pragma once
// Makes the service components usable from scene and template files.
namespace velmorine {

void registerServiceComponents();

}  // namespace velmorine
