#pragma once
// The seam between the online rule and the race scene's controller. The controller of an online
// race scene implements winGame (end the race as a win here through doWinAction, tell the other
// player it lost, send "online_game_won") and makes itself current for its lifetime.
namespace velmorine {

class OnlineRaceController {
 public:
  virtual ~OnlineRaceController();
  virtual void winGame() = 0;

  // The live controller, or null. A controller sets itself at creation; its destructor clears it
  // if it is still the current one, so the pointer never dangles.
  static OnlineRaceController* current();
  static void setCurrent(OnlineRaceController* controller);
};

}  // namespace velmorine
