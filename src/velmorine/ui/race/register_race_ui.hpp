#pragma once
// Makes the race display's components usable from scene and template files:
//   GameUIAnchor (right, left), GasPedalScript, ReversePedalScript, SteeringWheelScript,
//   SwitchScript, ControlTypeSwitcher (steeringWheel, leftRightButtons), CheckpointsInfoScript,
//   InfoTextScript, StarsManager, SpeedometerScript (speedometer1..4), PopupMenuScript (controls,
//   pauseMenu, deathMenu, winMenu, loadingMenu, waitingMenu, nextLevelButton), WaitingPopupScript
//   (logText), OptionSelectorScript ("optionType" for its `type`, since "type" names the
//   component in scene data; options, speed).
namespace velmorine {
void registerRaceUiComponents();
}
