/*
 * Runs the headless platform and checks that input, GUI and audio are wired together. PlatformRun
 * owns the recorders and installs them as global backends, a component samples the input and draws
 * a box, and destroying the run puts the backends back.
 */
#include "engine/host/platform_run.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/gui/gui.hpp"
#include "engine/gui/gui_recorder.hpp"
#include "engine/input/input.hpp"

namespace engine {
namespace {

class FpsBox : public Component {
 public:
  // Starts at -1, so an update that never ran differs from one that saw no touches.
  int touches = -1;
  void update() override { touches = Input::touchCount(); }
  void onGui() override { Gui::box({600, 700, 180, 20}, "FPS: 47.00"); }
};

TEST(PlatformRun, HeadlessRunsFeedInputRecordTheGuiAndTheSound) {
  Engine::instance().reset();
  PlatformOptions o;
  o.recordGui = true;
  o.recordAudio = true;
  auto run = PlatformRun::start(o);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(Engine::instance().headless());
  ASSERT_NE(run->guiRecorder(), nullptr);
  ASSERT_NE(run->audioRecorder(), nullptr);
  EXPECT_EQ(&Audio::backend(), run->audioRecorder());

  auto& probe = GameObject::create("Probe")->addComponent<FpsBox>();
  // Queued before the frame, so the component's update can already see it.
  Input::contactDown(0, {10, 10});
  Engine::instance().runFrame();
  EXPECT_EQ(probe.touches, 1);  // the input module built the frame's touches
  ASSERT_EQ(run->guiRecorder()->ofKind(GuiCommandKind::Box).size(), 1u);
  Engine::instance().runFrame();
  // Each frame starts a fresh record.
  EXPECT_EQ(run->guiRecorder()->ofKind(GuiCommandKind::Box).size(), 1u);
  EXPECT_EQ(run->guiRecorder()->frames(), 2);

  run.reset();
  EXPECT_EQ(Gui::backend(), nullptr);
  // With the run gone, audio falls back to the silent backend.
  EXPECT_NE(dynamic_cast<SilentAudio*>(&Audio::backend()), nullptr);
  Engine::instance().reset();
  // The contact was never lifted, so it is cleared for later tests.
  Input::reset();
}

}  // namespace
}  // namespace engine
