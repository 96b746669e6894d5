#pragma once
// The real menu scene, headless, with taps delivered as touches through the main camera.
#include "engine/core/game_object.hpp"
#include "engine/core/resources.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/text_mesh.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/levels.hpp"
#include "velmorine/catalogue/player_model.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/services/native_controller.hpp"

namespace testing_support {

class MenuTest : public EngineTest {
 protected:
  std::unique_ptr<engine::PlatformRun> platform;
  void SetUp() override {
    EngineTest::SetUp();
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    velmorine::registerGameComponents();
    engine::Input::reset();
    platform = engine::PlatformRun::start({});
  }
  void TearDown() override {
    EngineTest::TearDown();
    platform.reset();
  }

  // Puts a finger on the named object's screen position (as the camera drawing it shows it) and
  // lifts it.
  static bool tap(const std::string& name) {
    auto p = velmorine::screenPositionOf(name);
    if (!p) return false;
    engine::Input::contactDown(7, *p);
    frames(1);
    // The frame before this lets the game see the finger down; the lift must use the same contact
    // number.
    engine::Input::contactUp(7);
    frames(2);
    return true;
  }
  static std::string text(const std::string& path) {
    engine::GameObject* o = engine::GameObject::find(path);
    auto* t = o ? o->getComponent<engine::TextMesh>() : nullptr;
    // The marker carries the path, so a failed comparison shows which label was absent.
    return t ? t->text() : "<missing " + path + ">";
  }
};

}  // namespace testing_support
