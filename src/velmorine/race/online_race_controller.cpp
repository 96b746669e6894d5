/*
 * Holds one non-owning pointer to the current controller.
 */
#include "velmorine/race/online_race_controller.hpp"

namespace velmorine {
namespace {
OnlineRaceController* currentController = nullptr;
}  // namespace

OnlineRaceController::~OnlineRaceController() {
  // A replaced controller may be destroyed after its successor registers; the comparison keeps the
  // successor's pointer.
  if (currentController == this) currentController = nullptr;
}

OnlineRaceController* OnlineRaceController::current() { return currentController; }

void OnlineRaceController::setCurrent(OnlineRaceController* controller) {
  currentController = controller;
}

}  // namespace velmorine
