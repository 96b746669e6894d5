#pragma once
// The seam between the online side and the race scene's controller. The controller of a race
// scene implements it and registers itself in its race session (RaceSession::controller) for its
// lifetime; the online rule ends a won race through it, the online match reports the other
// player's moves to it.
namespace velmorine {

class OnlineRaceController {
 public:
  virtual ~OnlineRaceController() = default;
  // Ends the race as a win here (doWinAction), tells the other player it lost.
  virtual void winGame() = 0;
  // Ends the race as a loss here, tells the other player it won.
  virtual void looseGame() = 0;
  // Releases the car held on the grid, once, and tells the other player.
  virtual void challengeStarted() = 0;
  // Spawns this program's car at its start point (the room is joined).
  virtual void spawnOnlineCar() = 0;
};

}  // namespace velmorine
