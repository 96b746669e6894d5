/*
 * Both constructors take their strings by value and move them into the record; fields they do not
 * set keep the header's defaults, so times and counts start at zero.
 */
#include "velmorine/catalogue/level.hpp"

#include <utility>

namespace velmorine {

Level::Level(int id_, std::string name_, std::string gameType_, std::string scene_)
    : id(id_), name(std::move(name_)), gameType(std::move(gameType_)), scene(std::move(scene_)) {}

Level::Level(int id_, std::string name_, std::string gameType_, std::string scene_,
             std::string place_, std::string country_)
    : id(id_),
      name(std::move(name_)),
      place(std::move(place_)),
      country(std::move(country_)),
      gameType(std::move(gameType_)),
      scene(std::move(scene_)) {}

}  // namespace velmorine
