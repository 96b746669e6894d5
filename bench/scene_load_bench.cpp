// Building and tearing down a scene of N root objects (N copies of the race display, about 90
// objects each) should cost the same per root whatever N is. Reports the time per root and the
// fitted complexity; a load that is linear in the number of roots prints "N" as its big-O with a
// small RMS. (2,000 roots are 180,000 objects, within the loader's limit per load.)
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/platform/log.hpp"
#include "velmorine/game/register_game.hpp"

namespace {

void BM_LoadAndTearDownRoots(benchmark::State& state) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    engine::log::setQuiet(true);
    velmorine::registerGameComponents();
  }
  const auto roots = static_cast<std::size_t>(state.range(0));
  nlohmann::json scene = {{"objects", nlohmann::json::array()}};
  for (std::size_t i = 0; i < roots; ++i)
    scene["objects"].push_back(
        {{"name", "Display" + std::to_string(i)}, {"template", "Race/Display"}});
  engine::Engine& e = engine::Engine::instance();
  e.setHeadless(true);
  for (auto _ : state) {
    e.reset();
    engine::LoadReport report =
        engine::SceneLoader::loadSceneDocument(scene, "bench", e.activeScene());
    if (report.errors > 0) state.SkipWithError("the display did not load cleanly");
    e.reset();
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_root"] =
      benchmark::Counter(static_cast<double>(roots), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadAndTearDownRoots)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
