#pragma once
// Decides each frame which popup covers the race and carries out the popup buttons.
//
// Each frame, in order (nothing at all once a scene change was asked for):
//  1. online and not started: the waiting popup shows, the gauge and the controls hide; after
//     the start the waiting popup hides and they come back;
//  2. finished: gauge and pause popup hide; on the first result frame of a win the next-level
//     button is labelled (or hidden with the "collect more stars" line, or hidden online with the
//     first-place line) and the race's time written; on the first frame of a loss its reason is
//     written; the win or the loss popup shows; time is frozen;
//  3. not finished: the input sampler's pause shows the pause popup and freezes time (online races
//  go
//     on behind it); a clear flag hides it and releases time;
//  4. the sampler's clickedButton: "MenuButton", "NextButton", "RetryButton" change the scene
//     behind the loading popup (menu and retry first leave the online room and show an ad),
//     "ContinueButton" clears the pause, "OptionsButton" opens the options page, "GyroMode",
//     "LeftRightMode", "WheelMode", "KMHButton", "MPHButton" store the control type or the speed
//     units.
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class GameObject;
class TextMesh;
}  // namespace engine

namespace velmorine {

class InputManager;

class PopupMenuScript : public engine::Component {
 public:
  engine::Ref<engine::GameObject> controls;  // the touch-control group
  engine::Ref<engine::GameObject> pauseMenu;
  engine::Ref<engine::GameObject> deathMenu;
  engine::Ref<engine::GameObject> winMenu;
  engine::Ref<engine::GameObject> loadingMenu;
  engine::Ref<engine::GameObject> waitingMenu;
  bool isLoading = false;                           // final for the scene
  engine::Ref<engine::GameObject> nextLevelButton;  // a child carries its 3D text label
  engine::Ref<engine::GameObject> speedometer;      // the object tagged "Speedometer"
  engine::Ref<engine::TextMesh> resultTime;         // in the win popup: the time the race took
  engine::Ref<engine::TextMesh> lossReason;         // in the loss popup: why the race was lost

  static constexpr const char* kOnlineWinText = "You are the FIRST, congratulations!!!";
  static constexpr const char* kMoreStarsText = "To unlock next car collect more stars...";

  // What the loss popup says for a reason given to GameManager::doDeathAction.
  static std::string lossText(std::string_view reason);
  // "TIME 01:23.4": the race's game time to a tenth of a second.
  static std::string raceTimeText(float seconds);

  void start() override;
  void update() override;

 private:
  bool showWaiting();  // true while the online race waits for its start
  void showResult();
  void labelNextLevel();
  void followPause(bool waiting);
  void handleButton(const std::string& name);
  void showLoadingMenu();
  static void showAd();
  engine::Ref<InputManager> input_;
};

}  // namespace velmorine
