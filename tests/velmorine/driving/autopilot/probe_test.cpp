// Manual probe: VELMORINE_PROBE="Car level [driver [seed]]" runs one mission and prints its summary;
// with VELMORINE_PROBE_VERBOSE it also prints the car and the input once a second.
#include <cstdlib>
#include <sstream>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input.hpp"
#include "engine/vehicle/vehicle_controller.hpp"
#include "velmorine/driving/autopilot/mission_fixture.hpp"
#include "velmorine/driving/control_touches.hpp"
#include "velmorine/driving/human_player_script.hpp"

namespace {
// Module that prints from onPresent what the mission test cannot report in its summary: clock, car
// motion, touches and the pedal values on both sides of the sampler, InputManager first and
// vehicle input last.
struct Tracer : engine::EngineModule {
  void onPresent() override {
    // Prints on frames whose count divides by 47, such as 47, 94 and 141, and returns early on the
    // others.
    if (engine::Time::frameCount() % 47 != 0) return;
    // The player script can be null while no car is up; the line then shows car=0 and zeros
    // instead of skipping the frame.
    auto* h = velmorine::GameManager::instance().humanPlayerScript.get();
    engine::Vec3 p = h ? h->transform().position() : engine::Vec3{};
    auto* vc = h ? h->currentVehicleController() : nullptr;
    std::printf("clock=%.1f info=%s ", velmorine::GameManager::instance().timerTime, velmorine::GameManager::instance().checkPointInfo.c_str());
    std::printf("t=%.1f car=%d pos=(%.1f %.1f %.1f) v=%.1f fwd=%.2f rev=%.2f roll=%.2f touches=%d gyro=%.1f in(th=%.2f br=%.2f st=%.2f)\n",
                engine::Time::time(), h != nullptr, p.x, p.y, p.z, vc ? vc->forwardSpeed() : 0.0f,
                velmorine::InputManager::forward, velmorine::InputManager::reverse, velmorine::InputManager::roll,
                engine::Input::touchCount(), engine::Input::gyroRoll(), vc ? vc->input().throttle : 0.f,
                vc ? vc->input().brake : 0.f, vc ? vc->input().steering : 0.f);
    auto gp = velmorine::screenPositionOf("GasPedal");
    std::printf("   gas pedal on screen: %s (%.0f %.0f)\n", gp ? "yes" : "no", gp ? gp->x : 0.f, gp ? gp->y : 0.f);
  }
};
}  // namespace

TEST(MissionProbe, RunsTheMissionNamedInTheEnvironment) {
  const char* request = std::getenv("VELMORINE_PROBE");
  if (!request) GTEST_SKIP() << "set VELMORINE_PROBE=\"Car level driver\"";
  std::istringstream in(request);
  std::string car, driver = "autopilot";
  int level = 0;
  // These defaults hold when the request stops early: "Audi 3" leaves driver at autopilot and seed
  // at 7, because reading at the end of the stream fails before it writes.
  unsigned long long seed = 7;
  in >> car >> level >> driver >> seed;
  Tracer tracer;
  if (std::getenv("VELMORINE_PROBE_VERBOSE")) engine::Engine::instance().addModule(&tracer);
  auto run = velmorine::testing::runMission(car, level, driver, seed);
  // The engine holds a pointer to this local, so it goes before the assertion below, which returns
  // from the test on failure.
  engine::Engine::instance().removeModule(&tracer);
  ASSERT_TRUE(run.ok) << run.error;
  std::printf("%s\n%s\n", run.summary.toText().c_str(), run.summary.toJson().c_str());
}
