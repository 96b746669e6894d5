/*
 * Builds a car from its id and name, with or without the four ratings; members a constructor
 * leaves out keep their in-class defaults.
 */
#include "velmorine/catalogue/vehicle.hpp"

#include <utility>

namespace velmorine {

Vehicle::Vehicle(int id_, std::string name_) : id(id_), name(std::move(name_)) {}

Vehicle::Vehicle(int id_, std::string name_, float engine_, float speed_, float brakes_,
                 float controls_)
    : id(id_),
      name(std::move(name_)),
      engine(engine_),
      speed(speed_),
      brakes(brakes_),
      controls(controls_) {}

}  // namespace velmorine
