/*
 * Makes the online components loadable by name and ties the match to the process-wide network
 * client.
 */
#include "velmorine/online/register_online.hpp"

#include "engine/core/component_registry.hpp"
#include "engine/net/network_module.hpp"
#include "velmorine/online/board_text.hpp"
#include "velmorine/online/online_match.hpp"
#include "velmorine/online/vehicle_script.hpp"

namespace velmorine {

void registerOnlineComponents() {
  engine::ComponentRegistry::add<VehicleScript>("VehicleScript");
  engine::ComponentRegistry::add<BoardText>("BoardText", [](BoardText& c, engine::FieldReader& f) {
    f.field("showSubmission", c.showSubmission);
  });
  engine::NetworkClient& client = engine::NetworkModule::instance().client();
  // The null test must come first, as the second test dereferences the match. Repeat calls with
  // the same client install nothing.
  if (!OnlineMatch::installed() || &OnlineMatch::installed()->client() != &client)
    OnlineMatch::install(client);
}

}  // namespace velmorine
