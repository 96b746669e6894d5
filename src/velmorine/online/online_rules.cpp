/*
 * Builds the lists of remote call names and car template paths, and places both in the room
 * service's configuration, whose remaining fields keep their defaults. The template list follows
 * the vehicle catalogue.
 */
#include "velmorine/online/online_rules.hpp"

#include "velmorine/catalogue/vehicles.hpp"

namespace velmorine {

std::vector<std::string> onlineRemoteCalls() {
  return {"challengeStarted", "winGame", "looseGame"};
}

std::vector<std::string> onlineCarTemplates() {
  std::vector<std::string> paths;
  for (const auto& entry : Vehicles::instance().getLevels())
    paths.push_back("Vehicles/" + entry.first);
  return paths;
}

engine::RoomServiceConfig onlineRoomRules() {
  engine::RoomServiceConfig rules;
  rules.allowedRemoteCalls = onlineRemoteCalls();
  rules.allowedTemplates = onlineCarTemplates();
  return rules;
}

}  // namespace velmorine
