#pragma once

namespace velmorine {
// Registers the menu components for scene data.
void registerMenuComponents();
}  // namespace velmorine
