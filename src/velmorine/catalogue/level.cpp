/*
 * Builds a level from its identifying fields; the remaining members keep their defaults.
 */
#include "velmorine/catalogue/level.hpp"

#include <utility>

namespace velmorine {

Level::Level(int id_, std::string name_, std::string gameType_, std::string scene_)
    : id(id_), name(std::move(name_)), gameType(std::move(gameType_)), scene(std::move(scene_)) {}

}  // namespace velmorine
