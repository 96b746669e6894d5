// Frame-loop overhead: one frame with many components that do a little work each frame.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

namespace {

struct Spinner : engine::Component {
  float angle = 0;
  void update() override { angle += 0.5f; }
};

void BM_FrameWithComponents(benchmark::State& state) {
  engine::Engine& e = engine::Engine::instance();
  e.reset();
  e.setHeadless(true);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::create("o")->addComponent<Spinner>();
  e.runFrame();  // starts
  for (auto _ : state) e.runFrame();
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  e.reset();
}
BENCHMARK(BM_FrameWithComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
