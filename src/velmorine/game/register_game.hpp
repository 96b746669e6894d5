#pragma once
// Makes every component of the engine and the game usable from scene and template files, and
// every driver known to the race runner. Call once at start-up (calling again is harmless).
namespace velmorine {

void registerGameComponents();

}  // namespace velmorine
