/*
 * Publishes zero speed, engine speed and gear through the Registry, looks up the selected vehicle
 * by name, and lets its style choose which one of four gauge references is activated.
 */
#include "velmorine/ui/race/speedometer_script.hpp"

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {

void SpeedometerScript::start() {
  // The last race's values stay published until this race's car is out: start from rest.
  Registry::setFloat("show_speed", 0);
  Registry::setFloat("show_motor_rpm", 0);
  Registry::setInt("show_gear", 0);
  const std::string name = Registry::getSelectedVehicle();
  const Vehicle* car = Vehicles::instance().getByName(name);
  const int style = car ? car->speedometer : 0;
  if (!car)
    engine::log::warning("SpeedometerScript: unknown car \"" + name + "\"; gauge 2 is shown");
  // The index stays within 1 to 4, so index - 1 fits the array: style 3 gives gauges[2], and the 0
  // of an unknown car gives gauges[1].
  const int index = (style == 1 || style == 3 || style == 4) ? style : 2;
  engine::Ref<engine::GameObject>* gauges[] = {&speedometer1, &speedometer2, &speedometer3,
                                               &speedometer4};
  if (engine::GameObject* gauge = gauges[index - 1]->get())
    gauge->setActive(true);
  else
    engine::log::warning("SpeedometerScript: speedometer" + std::to_string(index) + " is not set");
}

}  // namespace velmorine
