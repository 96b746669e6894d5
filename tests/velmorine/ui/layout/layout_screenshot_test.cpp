// The layout in a real window (software OpenGL under Xvfb is fine), resized through landscape
// screens from 4:3 to 21:9 and a portrait one: on every page of the menu, in the race display and
// in each race popup, every named control and text lies inside the window and none overlaps
// another, and the buttons are drawn where their rectangles say. The race part resizes the window
// while the race runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"
#include "engine/core/transform.hpp"
#include "engine/host/platform_run.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/colliders.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/display.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/render_module.hpp"
#include "engine/render/text_mesh.hpp"
#include "support/display_guard.hpp"
#include "support/engine_fixture.hpp"
#include "velmorine/catalogue/fresh_state.hpp"
#include "velmorine/catalogue/registry.hpp"
#include "velmorine/driving/input/control_touches.hpp"
#include "velmorine/driving/players/human_player_script.hpp"
#include "velmorine/game/register_game.hpp"
#include "velmorine/race/game_manager.hpp"
#include "velmorine/ui/menu/ui_element.hpp"
#include "velmorine/ui/race/speedometer_script.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>

namespace velmorine {
namespace {

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{800, 600}, {1152, 720}, {1280, 720}, {2560, 1080}, {720, 1280}};

// A control or a text as the window shows it: pixels, origin top-left.
struct Item {
  std::string name;
  engine::Rect rect;
  const engine::GameObject* object;
  bool button = false;  // has a collider: a pixel check applies
};

// The screen rectangle of a local box (centre, size) of `object`, through `camera`.
engine::Rect screenRect(const engine::Camera& camera, const engine::GameObject& object,
                        engine::Vec3 centre, engine::Vec3 size) {
  const engine::Mat4 toWorld = object.transform().localToWorldMatrix();
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vec3 local{centre.x + size.x * ((corner & 1) ? 0.5f : -0.5f),
                             centre.y + size.y * ((corner & 2) ? 0.5f : -0.5f),
                             centre.z + size.z * ((corner & 4) ? 0.5f : -0.5f)};
    const engine::Vec3 p = camera.worldToScreenPoint(toWorld.transformPoint(local));
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const float h = float(engine::Engine::instance().screenHeight());
  return {x0, h - y1, x1 - x0, y1 - y0};
}

bool descendsFrom(const engine::GameObject* o, const engine::GameObject* ancestor) {
  for (const engine::Transform* t = &o->transform(); t; t = t->parent())
    if (&t->gameObject() == ancestor) return true;
  return false;
}

// The active controls (objects with a box collider; popup backdrops named "Panel" are not
// controls) and shown texts under `root` on the camera's layers.
std::vector<Item> itemsUnder(const engine::GameObject& root, const engine::Camera& camera) {
  std::vector<Item> items;
  std::function<void(const engine::GameObject&)> visit = [&](const engine::GameObject& o) {
    if (!o.activeInHierarchy()) return;
    const bool seen = (camera.cullingMask & engine::Layers::bit(o.layer())) != 0;
    if (seen && o.name() != "Panel")
      if (const auto* box = o.getComponent<engine::BoxCollider>())
        items.push_back({o.name(), screenRect(camera, o, box->center, box->size), &o, true});
    if (seen)
      if (const auto* text = o.getComponent<engine::TextMesh>(); text && !text->text().empty()) {
        const engine::Bounds b = text->mesh().bounds();
        items.push_back({o.name() + " \"" + text->text() + "\"",
                         screenRect(camera, o, b.center(), b.size()), &o});
      }
    for (int i = 0; i < o.transform().childCount(); ++i)
      visit(o.transform().child(i)->gameObject());
  };
  visit(root);
  return items;
}

// Whether two rectangles overlap by more than a pixel each way (by how much in `ox`, `oy`).
bool overlap(const engine::Rect& a, const engine::Rect& b, float* ox = nullptr,
             float* oy = nullptr) {
  const float x = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
  const float y = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
  if (ox) *ox = x, *oy = y;
  return x > 1 && y > 1;
}

// Every item inside the window; no two apart from a label and its own control overlapping by
// more than a pixel each way.
void expectLaidOut(const std::vector<Item>& items, const std::string& where) {
  SCOPED_TRACE(where);
  const engine::Engine& e = engine::Engine::instance();
  const float w = float(e.screenWidth()), h = float(e.screenHeight());
  EXPECT_GE(items.size(), 2u) << "nothing to check";
  for (const Item& a : items) {
    EXPECT_GE(a.rect.x, -0.5f) << a.name;
    EXPECT_GE(a.rect.y, -0.5f) << a.name;
    EXPECT_LE(a.rect.x + a.rect.w, w + 0.5f) << a.name;
    EXPECT_LE(a.rect.y + a.rect.h, h + 0.5f) << a.name;
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      const Item &a = items[i], &b = items[j];
      if (descendsFrom(a.object, b.object) || descendsFrom(b.object, a.object)) continue;
      float ox = 0, oy = 0;
      EXPECT_FALSE(overlap(a.rect, b.rect, &ox, &oy))
          << a.name << " overlaps " << b.name << " by " << ox << " x " << oy;
    }
}

class LayoutScreenshotTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::DataPaths::setAssetsDir(VELMORINE_ASSETS_DIR);
    registerGameComponents();
    testing::restartCatalogue();
  }
  void TearDown() override {
    EngineTest::TearDown();
    run_.reset();  // the window goes before its display
    display_.reset();
    testing::restartCatalogue();
  }

  // Opens a 1280 x 720 window on a display that holds the largest size; false (with the reason
  // in `skip`) where there is no display to be had.
  bool open(std::string& skip) {
    display_ = std::make_unique<testing_support::DisplayGuard>("2560x1440x24");
    if (!display_->ok()) {
      skip = display_->reason();
      return false;
    }
    engine::Engine::instance().setHeadless(false);
    engine::PlatformOptions options;
    options.window = true;
    options.windowOptions.width = 1280;
    options.windowOptions.height = 720;
    run_ = engine::PlatformRun::start(options);
    if (!run_) skip = "";  // a display without a window is a failure, not a skip
    if (!run_) return false;
    engine::Physics::install();
    return true;
  }

  // Resizes the window and runs frames until the game has seen the new size.
  static void resize(Size s) {
    ASSERT_TRUE(engine::Display::setWindowSize(s.w, s.h));
    const engine::Engine& e = engine::Engine::instance();
    for (int i = 0; i < 200 && (e.screenWidth() != s.w || e.screenHeight() != s.h); ++i) frames(1);
    ASSERT_EQ(e.screenWidth(), s.w);
    ASSERT_EQ(e.screenHeight(), s.h);
    frames(2);  // laid out again, drawn
  }

  // The next frame's pixels (RGBA, top row first).
  std::vector<unsigned char> screenshot() {
    const auto path = (std::filesystem::temp_directory_path() /
                       ("velmorine_layout_" + std::to_string(::getpid()) + ".png"))
                          .string();
    bool taken = false;
    run_->render()->requestScreenshot(path, 0, [&](bool ok) { taken = ok; });
    for (int i = 0; i < 10 && !taken; ++i) frames(1);
    std::vector<unsigned char> pixels;
    int w = 0, h = 0, n = 0;
    if (unsigned char* data = taken ? stbi_load(path.c_str(), &w, &h, &n, 4) : nullptr) {
      pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
      stbi_image_free(data);
    }
    if (!std::getenv("VELMORINE_KEEP_SCREENSHOT")) std::filesystem::remove(path);
    return pixels;
  }

  // Checks the layout of what `root` holds and that each button shows its face colour near its
  // left edge (clear of its label), where its rectangle says it is.
  void check(std::initializer_list<const engine::GameObject*> roots, const engine::Camera& camera,
             const std::string& where, bool faceColoursKnown) {
    std::vector<Item> items;
    for (const engine::GameObject* root : roots) {
      const std::vector<Item> more = itemsUnder(*root, camera);
      items.insert(items.end(), more.begin(), more.end());
    }
    expectLaidOut(items, where);
    if (!faceColoursKnown) return;
    const std::vector<unsigned char> pixels = screenshot();
    const engine::Engine& e = engine::Engine::instance();
    ASSERT_EQ(pixels.size(), std::size_t(e.screenWidth()) * std::size_t(e.screenHeight()) * 4);
    for (const Item& item : items) {
      if (!item.button) continue;
      const auto* face = item.object->getComponent<engine::MeshRenderer>();
      if (!face || face->materials.empty() || face->materials.front().texture) continue;
      const int x = int(item.rect.x + 0.1f * item.rect.w),
                y = int(item.rect.y + 0.5f * item.rect.h);
      if (x < 0 || y < 0 || x >= e.screenWidth() || y >= e.screenHeight())
        continue;  // failed above
      const unsigned char* p =
          &pixels[(std::size_t(y) * std::size_t(e.screenWidth()) + std::size_t(x)) * 4];
      const engine::Color c = face->materials.front().color;
      EXPECT_NEAR(p[0], c.r * 255, 40) << where << ": " << item.name << " at " << x << "," << y;
      EXPECT_NEAR(p[1], c.g * 255, 40) << where << ": " << item.name;
      EXPECT_NEAR(p[2], c.b * 255, 40) << where << ": " << item.name;
    }
  }

  static void click(const std::string& name) {
    engine::GameObject* o = engine::GameObject::find(name);
    ASSERT_NE(o, nullptr) << name;
    ASSERT_NE(o->getComponent<UIElement>(), nullptr) << name;
    o->getComponent<UIElement>()->Click();
    frames(2);
  }
  // A finger on the named control as its camera shows it, lifted a frame later.
  static bool tap(const std::string& name) {
    const auto p = screenPositionOf(name);
    if (!p) return false;
    engine::Input::contactDown(5, *p);
    frames(1);
    engine::Input::contactUp(5);
    frames(2);
    return true;
  }
  // Runs frames until a race display is up with the player's car and its race not yet over,
  // and drawn.
  static bool raceLoaded() {
    auto running = [] {
      const RaceSession& race = GameManager::instance().session();
      return engine::GameObject::find("RaceDisplay") && race.humanPlayerScript &&
             !race.isGameFinished;
    };
    engine::Engine::instance().runUntil(running, 600);
    frames(3);
    return running();
  }
  // A part of the race display, shown or not ("Popups/PauseMenu").
  static engine::GameObject& part(const std::string& path) {
    engine::Transform* t = &found("RaceDisplay").transform();
    for (std::size_t from = 0; t && from <= path.size();) {
      const std::size_t to = std::min(path.find('/', from), path.size());
      t = t->find(std::string_view(path).substr(from, to - from));
      from = to + 1;
    }
    if (!t) throw std::runtime_error("no RaceDisplay/" + path);
    return t->gameObject();
  }
  static engine::GameObject& found(const std::string& name) {
    engine::GameObject* o = engine::GameObject::find(name);
    if (!o) throw std::runtime_error("no " + name);
    return *o;
  }

  std::unique_ptr<testing_support::DisplayGuard> display_;
  std::unique_ptr<engine::PlatformRun> run_;
};

// One window for the whole walk: the menu's pages at every size, then a race.
TEST_F(LayoutScreenshotTest, EveryPageDisplayAndPopupKeepsItsControlsInsideAndApartAtEverySize) {
  std::string skip;
  if (!open(skip) && !skip.empty()) GTEST_SKIP() << skip;
  ASSERT_NE(run_, nullptr) << "the window could not be opened under the display";
  engine::Engine::instance().loadSceneNow("menu");
  frames(3);
  const engine::Camera& camera = *engine::Camera::main();
  for (Size s : kSizes) {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    resize(s);
    const engine::GameObject* stars = &found("TotalStars");
    check({&found("CarsPage"), stars}, camera, size + " showroom", true);
    click("NextToLevels");
    check({&found("LevelsPage"), stars}, camera, size + " levels", true);
    click("BackToCars");
    click("QuitButton");
    check({&found("QuitPage")}, camera, size + " quit question", true);
    click("QuitNo");
  }
  // The loading page, with the first mission's texts, before the race scene replaces the menu.
  click("NextToLevels");
  click("Level0");
  for (Size s : {kSizes[0], kSizes[4]})
    resize(s), check({&found("LoadingPage")}, camera, "loading", false);

  // The race: its display and popups, the window resized while it runs.
  ASSERT_TRUE(raceLoaded());
  const engine::Camera* ui = found("UICamera").getComponent<engine::Camera>();
  const auto* gauges = found("Gauges").getComponent<SpeedometerScript>();
  ASSERT_NE(gauges, nullptr);

  for (Size s : kSizes) {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    resize(s);
    // The display while the race runs: controls, readouts, the tilt hint and the gauge's area.
    std::vector<Item> items = itemsUnder(found("Controls"), *ui);
    for (const char* piece : {"Readouts", "Countdown", "Gyroscope"}) {
      const std::vector<Item> more = itemsUnder(LayoutScreenshotTest::part(piece), *ui);
      items.insert(items.end(), more.begin(), more.end());
    }
    items.push_back({"gauge", gauges->screenArea(), &gauges->gameObject()});
    expectLaidOut(items, size + " race display");
    // The car, as the world camera shows it behind the start, is clear of the gauge.
    const engine::GameObject& car =
        GameManager::instance().session().humanPlayerScript->gameObject();
    const auto* body = car.getComponent<engine::BoxCollider>();
    ASSERT_NE(body, nullptr);
    const engine::Rect carRect = screenRect(*engine::Camera::main(), car, body->center, body->size);
    EXPECT_FALSE(overlap(carRect, gauges->screenArea())) << size << ": the gauge covers the car";

    ASSERT_TRUE(tap("Pause"));
    check({&part("Popups/PauseMenu")}, *ui, size + " pause popup", false);
    ASSERT_TRUE(tap("ContinueButton"));
    EXPECT_FALSE(part("Popups/PauseMenu").activeSelf());

    // The online waiting popup, laid out for this size by its first frame and shown again
    // (outside an online race the popup script hides it in that frame).
    engine::GameObject& waiting = part("Popups/WaitingMenu");
    waiting.setActive(true);
    frames(1);
    waiting.setActive(true);
    check({&waiting}, *ui, size + " waiting popup", false);
    waiting.setActive(false);
    frames(1);
  }

  // A loss, then the retried race won: the result popups through every size.
  GameManager::instance().doDeathAction("WATER CRASH");
  frames(2);
  for (Size s : kSizes) resize(s), check({&part("Popups/DeathMenu")}, *ui, "loss popup", false);
  resize(kSizes[2]);
  ASSERT_TRUE(tap("RetryButton"));
  ASSERT_TRUE(raceLoaded());
  ui = found("UICamera").getComponent<engine::Camera>();
  GameManager::instance().doWinAction();
  frames(2);
  for (Size s : kSizes) resize(s), check({&part("Popups/WinMenu")}, *ui, "win popup", false);
}

}  // namespace
}  // namespace velmorine
