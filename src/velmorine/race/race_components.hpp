#pragma once
// Makes the race rule components usable from scene and template files ("TimerScript").
namespace velmorine {

void registerRaceComponents();

}  // namespace velmorine
