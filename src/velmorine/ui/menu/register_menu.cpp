/*
 * Ties the menu's component types to the names used for them in data. Each entry gives the
 * registry a type, its name and, where there is something to configure, a reader that fills the
 * new component's members from named fields. These strings are a contract with the data: renaming
 * a C++ member is harmless, but renaming a string needs the data changed too. The function has to
 * run before any of these components is created by name.
 */
#include "velmorine/ui/menu/register_menu.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/ui/menu/level_container_script.hpp"
#include "velmorine/ui/menu/menu_3d_object_selector_controller.hpp"
#include "velmorine/ui/menu/menu_effects.hpp"
#include "velmorine/ui/menu/menu_focus.hpp"
#include "velmorine/ui/menu/menu_input_manager.hpp"
#include "velmorine/ui/menu/menu_layout.hpp"
#include "velmorine/ui/menu/menu_page_manager.hpp"
#include "velmorine/ui/menu/menu_slide_effect.hpp"
#include "velmorine/ui/menu/object_parameter_manager.hpp"
#include "velmorine/ui/menu/selected_car_group.hpp"

namespace velmorine {

using engine::ComponentRegistry;
using engine::FieldReader;

void registerMenuComponents() {
  ComponentRegistry::add<MenuInputManager>("MenuInputManager");
  ComponentRegistry::add<MenuViewFrame>("MenuViewFrame", [](MenuViewFrame& c, FieldReader& f) {
    f.field("frame", c.frame).field("portraitFrame", c.portraitFrame).field("distance", c.distance);
  });
  ComponentRegistry::add<PortraitPlacement>(
      "PortraitPlacement", [](PortraitPlacement& c, FieldReader& f) {
        // The position is required because its default is the parent's origin, where the object
        // would land in a portrait window. The scale can be left at 1, which keeps the authored
        // size.
        f.required("position", c.position).field("scale", c.scale);
      });
  // MenuFocus::back() passes over buttons that have no Focusable, so the menu's focus needs that
  // type registered as well.
  registerFocusable();
  ComponentRegistry::add<MenuFocus>("MenuFocus", [](MenuFocus& c, FieldReader& f) {
    // The base navigator's fields have their own reader, so only the menu's addition is read here.
    // The order of backButtons matters, as back() takes the first name that fits.
    readFocusFields(c, f);
    f.field("backButtons", c.backButtons);
  });
  ComponentRegistry::add<MenuButton>("MenuButton", [](MenuButton& c, FieldReader& f) {
    // A MenuButton without a target would accept clicks and do nothing, so the reference is
    // required.
    f.required("notifyObject", c.notifyObject);
  });
  ComponentRegistry::add<MenuPageManager>(
      "MenuPageManager", [](MenuPageManager& c, FieldReader& f) {
        // The references are read with field(), not required(), in keeping with show() and
        // setText(), which skip an unset one.
        f.field("carsPage", c.carsPage)
            .field("levelsPage", c.levelsPage)
            .field("loadingPage", c.loadingPage);
        f.field("title", c.title).field("levelDescription", c.levelDescription);
        f.field("getStarsHint1", c.getStarsHint1).field("getStarsHint2", c.getStarsHint2);
        f.field("totalStarsText", c.totalStarsText).field("quitPage", c.quitPage);
      });
  ComponentRegistry::add<Menu3DObjectSelectorController>(
      "Menu3DObjectSelectorController", [](Menu3DObjectSelectorController& c, FieldReader& f) {
        f.field("registered3dObjects", c.registered3dObjects).field("title", c.title);
        f.field("lockedName", c.lockedName);
        f.field("lockedImage", c.lockedImage).field("campaignButton", c.campaignButton);
        f.field("lockedCampaignButton", c.lockedCampaignButton)
            .field("onlineButton", c.onlineButton);
        f.field("lockedOnlineButton", c.lockedOnlineButton);
      });
  ComponentRegistry::add<MenuSlideEffect>("MenuSlideEffect",
                                          [](MenuSlideEffect& c, FieldReader& f) {
                                            // The command is not among the fields, so data cannot
                                            // preset a slide.
                                            f.field("startPosition", c.startPosition)
                                                .field("moveVector", c.moveVector)
                                                .field("speed", c.speed);
                                          });
  ComponentRegistry::add<ObjectParameterManager>(
      "ObjectParameterManager", [](ObjectParameterManager& c, FieldReader& f) {
        // Each bar is a nested object with its own "progressBar" and "percentText", so one helper
        // serves all four. It captures the outer reader by reference and is used only inside this
        // callback, while that reader is alive.
        auto parameter = [&f](const char* name, ObjectParameterManager::Parameter& p) {
          f.object(name, [&p](FieldReader& n) {
            n.field("progressBar", p.progressBar).field("percentText", p.percentText);
          });
        };
        parameter("engine", c.engine);
        parameter("speed", c.speed);
        parameter("brakes", c.brakes);
        parameter("controls", c.controls);
      });
  ComponentRegistry::add<ProgressBarScript>(
      "ProgressBarScript", [](ProgressBarScript& c, FieldReader& f) {
        // The target and shown percentages are run-time state and are not read. The order of items
        // matters, because a segment's index decides when it lights.
        f.field("items", c.items).field("progressChangeSpeed", c.progressChangeSpeed);
        f.field("autoAnimation", c.autoAnimation).field("autoAnimationSpeed", c.autoAnimationSpeed);
      });
  ComponentRegistry::add<NumberTextChangeScript>(
      "NumberTextChangeScript", [](NumberTextChangeScript& c, FieldReader& f) {
        // The values being counted and the format string are not read, so they begin at their
        // initialisers.
        f.field("changeSpeed", c.changeSpeed).field("stepSize", c.stepSize);
      });
  ComponentRegistry::add<SelectedTitleScript>("SelectedTitleScript");
  ComponentRegistry::add<LevelContainerScript>("LevelContainerScript", [](LevelContainerScript& c,
                                                                          FieldReader& f) {
    // Keys have to match the data letter for letter, "checkpointIocn" included; changing that
    // string here alone would stop the icon from being read.
    f.field("typeIcon", c.typeIcon)
        .field("checkpointIocn", c.checkpointIocn)
        .field("jumpIcon", c.jumpIcon);
    f.field("lapIcon", c.lapIcon).field("raceIcon", c.raceIcon).field("lockedIcon", c.lockedIcon);
    f.field("starIcons", c.starIcons).field("blackStarIcon", c.blackStarIcon);
    f.field("yellowStarIcon", c.yellowStarIcon).field("titleText", c.titleText);
    // Of this component's fields, only the index must be given.
    f.required("levelIndex", c.levelIndex);
  });
  ComponentRegistry::add<MissionObjectScript>(
      "MissionObjectScript", [](MissionObjectScript& c, FieldReader& f) {
        f.field("iconTitle", c.iconTitle).field("icon", c.icon).field("background", c.background);
      });
  ComponentRegistry::add<MenuIconScript>("MenuIconScript");
  ComponentRegistry::add<SelectedCarGroup>("SelectedCarGroup");
  ComponentRegistry::add<MissionBackgroundScript>(
      "MissionBackgroundScript", [](MissionBackgroundScript& c, FieldReader& f) {
        f.field("range", c.range)
            .field("changeValue", c.changeValue)
            .field("colorChangeParam", c.colorChangeParam);
      });
  ComponentRegistry::add<ColorChangeScript>(
      "ColorChangeScript", [](ColorChangeScript& c, FieldReader& f) {
        f.field("range", c.range).field("changeValue", c.changeValue);
      });
  ComponentRegistry::add<GifScript>("GifScript", [](GifScript& c, FieldReader& f) {
    // The list order is the playing order. An empty list leaves the object's texture untouched.
    f.field("frames", c.frames).field("framesPerSecond", c.framesPerSecond);
  });
  ComponentRegistry::add<MenuWheelScript>(
      "MenuWheelScript", [](MenuWheelScript& c, FieldReader& f) {
        // The drawn speed lies within 0.3 of rotationSpeed and is used as a slerp fraction, so
        // values from 0.3 to 0.7 keep it between 0 and 1.
        f.field("rotationStep", c.rotationStep).field("rotationSpeed", c.rotationSpeed);
      });
  ComponentRegistry::add<SizeChangeAnimationScript>(
      "SizeChangeAnimationScript", [](SizeChangeAnimationScript& c, FieldReader& f) {
        // The size is added to the starting scale, not multiplied: 0.5 on a scale of 2 pulses
        // between 2 and 2.5. The speed is a fraction per frame, clamped to 0..1.
        f.field("scaleSize", c.scaleSize).field("scaleSpeed", c.scaleSpeed);
      });
  ComponentRegistry::add<TrembleAnimationScript>(
      "TrembleAnimationScript", [](TrembleAnimationScript& c, FieldReader& f) {
        // The speed is the fraction of the way covered each frame, and the sign of the magnitude,
        // in degrees, picks the side of the first swing.
        f.field("animationSpeed", c.animationSpeed)
            .field("animationMagnitude", c.animationMagnitude);
        // The extinction step is a divisor and must not be zero. At 10 each swing keeps nine
        // tenths of the last, at 2 it keeps half, and at 1 the wobble returns to rest after one
        // swing.
        f.field("animationaStartDelay", c.animationaStartDelay)
            .field("extinctionStep", c.extinctionStep);
        f.field("timeInatervalBetweenAnimations", c.timeInatervalBetweenAnimations);
      });
  ComponentRegistry::add<RotateScript>("RotateScript", [](RotateScript& c, FieldReader& f) {
    // Only rotationStep is an angle. The two values named as times are slerp fractions applied
    // each frame, so a larger one makes the motion quicker, not longer.
    f.field("rotationStep", c.rotationStep)
        .field("rotationTime", c.rotationTime)
        .field("rotateBackTime", c.rotateBackTime);
  });
}

}  // namespace velmorine
