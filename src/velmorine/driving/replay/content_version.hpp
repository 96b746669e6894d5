#pragma once
// The content version of this build: a hash of everything the simulation reads that is not
// code: the scene, template and material files under the assets directory and the level and car
// tables. A replay recorded with other content cannot be played back exactly, so it carries the
// version it was recorded with and is refused when that differs.
#include <cstdint>

namespace velmorine {

// Computed once per assets directory and kept; cheap to ask again.
std::uint64_t contentVersion();

}  // namespace velmorine
