/*
 * Compares names each frame and deactivates the first child on a mismatch; nothing here switches
 * it back on when they match again.
 */
#include "velmorine/ui/menu/selected_car_group.hpp"

#include "engine/core/game_object.hpp"
#include "velmorine/catalogue/registry.hpp"

namespace velmorine {

void SelectedCarGroup::update() {
  engine::Transform* entries = transform().child(0);
  if (!entries || !entries->gameObject().activeSelf()) return;
  if ("Levels" + Registry::getSelectedVehicle() != gameObject().name())
    entries->gameObject().setActive(false);
}

}  // namespace velmorine
