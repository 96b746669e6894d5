/*
 * Watches the selected car and, when it changes, sends its four ratings to the bars and counting
 * numbers, which then animate by themselves. A second small component writes the car's name once
 * at start.
 */
#include "velmorine/ui/menu/object_parameter_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/render/text_mesh.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {

void ObjectParameterManager::Parameter::setValues(float percentage) {
  if (auto* bar = progressBar.get()) {
    bar->percent = percentage;
    bar->isLerp = true;
  }
  if (auto* number = percentText.get()) number->set(percentage);
}

void ObjectParameterManager::update() {
  const Vehicle* car = Vehicles::instance().getByName(Registry::getSelectedVehicle());
  // An unknown name keeps the last ratings on screen. The pointer comparison avoids restarting the
  // animations each frame.
  if (!car || car == currentVehicle) return;
  currentVehicle = car;
  // Inside this class, engine means the rating member, not the namespace. Ratings are fractions:
  // 0.85 is sent as 85.
  engine.setValues(car->engine * 100);
  speed.setValues(car->speed * 100);
  brakes.setValues(car->brakes * 100);
  controls.setValues(car->controls * 100);
}

void SelectedTitleScript::start() {
  if (auto* text = gameObject().getComponent<::engine::TextMesh>())
    text->setText(Registry::getSelectedVehicle());
}

}  // namespace velmorine
