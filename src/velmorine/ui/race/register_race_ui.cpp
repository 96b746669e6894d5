/*
 * Ties the component names used in scene data to the race display's classes. Each entry gives a
 * name and, where the scene sets values or links, a reader that copies the named fields into the
 * new component. Components registered without a reader take nothing from the scene data and keep
 * their defaults until they run.
 */
#include "velmorine/ui/race/register_race_ui.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/ui/race/checkpoints_info_script.hpp"
#include "velmorine/ui/race/control_type_switcher.hpp"
#include "velmorine/ui/race/game_ui_anchor.hpp"
#include "velmorine/ui/race/gas_pedal_script.hpp"
#include "velmorine/ui/race/info_text_script.hpp"
#include "velmorine/ui/race/option_selector_script.hpp"
#include "velmorine/ui/race/pace_script.hpp"
#include "velmorine/ui/race/popup_focus.hpp"
#include "velmorine/ui/race/popup_menu_script.hpp"
#include "velmorine/ui/race/race_position_script.hpp"
#include "velmorine/ui/race/reverse_pedal_script.hpp"
#include "velmorine/ui/race/speedometer_script.hpp"
#include "velmorine/ui/race/star_thresholds_text.hpp"
#include "velmorine/ui/race/stars_manager.hpp"
#include "velmorine/ui/race/start_countdown.hpp"
#include "velmorine/ui/race/steering_wheel_script.hpp"
#include "velmorine/ui/race/switch_script.hpp"
#include "velmorine/ui/race/waiting_popup_script.hpp"

namespace velmorine {

// Has to run before scene data naming these components is loaded. The strings are part of the
// scene format: renaming a class is free, but changing a string here needs the same change in the
// scenes.
void registerRaceUiComponents() {
  using engine::ComponentRegistry;
  using engine::FieldReader;
  // The member ratio is not read, because place() computes it from the screen. Fields such as
  // narrowRatio and fit default to zero, which switches their shrinking off.
  ComponentRegistry::add<GameUIAnchor>("GameUIAnchor", [](GameUIAnchor& c, FieldReader& f) {
    f.field("right", c.right).field("left", c.left).field("top", c.top).field("bottom", c.bottom);
    f.field("offset", c.offset).field("narrowRatio", c.narrowRatio);
    f.field("fit", c.fit).field("fitMargin", c.fitMargin);
  });
  // Needs no reader: its authored scale comes from the object's transform in start().
  ComponentRegistry::add<GasPedalScript>("GasPedalScript");
  ComponentRegistry::add<ReversePedalScript>("ReversePedalScript");
  ComponentRegistry::add<SteeringWheelScript>("SteeringWheelScript");
  ComponentRegistry::add<SwitchScript>("SwitchScript");
  registerFocusable();
  // The reader passes on to readFocusFields(), as PopupFocus adds no scene fields of its own; it
  // finds the input sampler and the popups at run time.
  ComponentRegistry::add<PopupFocus>("PopupFocus",
                                     [](PopupFocus& c, FieldReader& f) { readFocusFields(c, f); });
  // Only the two groups are linked here; currentControlType is run-time state.
  ComponentRegistry::add<ControlTypeSwitcher>(
      "ControlTypeSwitcher", [](ControlTypeSwitcher& c, FieldReader& f) {
        f.field("steeringWheel", c.steeringWheel).field("leftRightButtons", c.leftRightButtons);
      });
  // Finds its text mesh on its own object, so it has to sit on the object that carries the text.
  // The same holds for InfoTextScript and RacePositionScript.
  ComponentRegistry::add<CheckpointsInfoScript>("CheckpointsInfoScript");
  ComponentRegistry::add<InfoTextScript>("InfoTextScript");
  ComponentRegistry::add<StarsManager>("StarsManager");
  ComponentRegistry::add<StartCountdown>("StartCountdown");
  ComponentRegistry::add<RacePositionScript>("RacePositionScript");
  // This one writes two separate texts, so the scene has to link both; a line left unlinked is
  // skipped.
  ComponentRegistry::add<PaceScript>("PaceScript", [](PaceScript& c, FieldReader& f) {
    f.field("starText", c.starText).field("bestText", c.bestText);
  });
  ComponentRegistry::add<StarThresholdsText>("StarThresholdsText");
  ComponentRegistry::add<SpeedometerScript>(
      "SpeedometerScript", [](SpeedometerScript& c, FieldReader& f) {
        f.field("speedometer1", c.speedometer1).field("speedometer2", c.speedometer2);
        f.field("speedometer3", c.speedometer3).field("speedometer4", c.speedometer4);
        f.field("area", c.area);
      });
  // The speedometer member is left out because start() finds that object by its tag, and isLoading
  // because it must begin as false.
  ComponentRegistry::add<PopupMenuScript>("PopupMenuScript", [](PopupMenuScript& c,
                                                                FieldReader& f) {
    f.field("controls", c.controls).field("pauseMenu", c.pauseMenu).field("deathMenu", c.deathMenu);
    f.field("winMenu", c.winMenu)
        .field("loadingMenu", c.loadingMenu)
        .field("waitingMenu", c.waitingMenu);
    f.field("nextLevelButton", c.nextLevelButton)
        .field("resultTime", c.resultTime)
        .field("lossReason", c.lossReason);
  });
  ComponentRegistry::add<WaitingPopupScript>(
      "WaitingPopupScript",
      [](WaitingPopupScript& c, FieldReader& f) { f.field("logText", c.logText); });
  ComponentRegistry::add<OptionSelectorScript>(
      "OptionSelectorScript", [](OptionSelectorScript& c, FieldReader& f) {
        // The key is "optionType" while the member is named type. The order of the options list
        // matters, since the chosen setting is turned into an index into it.
        f.field("optionType", c.type).field("options", c.options).field("speed", c.speed);
      });
}

}  // namespace velmorine
