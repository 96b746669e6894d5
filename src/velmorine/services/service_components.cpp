/*
 * Ties type names used in scene and template files to component classes, adding a reader where a
 * component takes settings from the data. The strings are part of the data format, so renaming one
 * here breaks the files that use it.
 */
#include "velmorine/services/service_components.hpp"

#include "engine/core/component_registry.hpp"
#include "velmorine/services/native_controller.hpp"
#include "velmorine/services/options_page.hpp"
#include "velmorine/services/performance_util_script.hpp"
#include "velmorine/services/popup_presenters.hpp"
#include "velmorine/services/sound_effects.hpp"

namespace velmorine {

void registerServiceComponents() {
  using engine::ComponentRegistry;
  using engine::FieldReader;
  SoundEffects::registerType();
  // Registered without a field reader, so scene data can place this component but sets none of its
  // members here.
  ComponentRegistry::add<NativeController>("NativeController");
  ComponentRegistry::add<InterstitialPresenter>("InterstitialPresenter");
  ComponentRegistry::add<RatePromptPresenter>("RatePromptPresenter");
  ComponentRegistry::add<OptionsPage>("OptionsPage");
  ComponentRegistry::add<SceneLauncher>("SceneLauncher", [](SceneLauncher& c, FieldReader& f) {
    // The scene must be named even though the member starts as "menu"; delay is an ordinary field.
    f.required("sceneName", c.sceneName).field("delay", c.delay);
  });
  ComponentRegistry::add<PerformanceUtilScript>(
      "PerformanceUtilScript",
      [](PerformanceUtilScript& c, FieldReader& f) { f.field("showGUI", c.showGUI); });
  ComponentRegistry::add<PlatformHider>("PlatformHider", [](PlatformHider& c, FieldReader& f) {
    f.field("showInEditor", c.showInEditor)
        .field("showInIOS", c.showInIOS)
        .field("showInAndroid", c.showInAndroid);
    f.field("showInWP8", c.showInWP8).field("showInWebGL", c.showInWebGL);
  });
}

}  // namespace velmorine
