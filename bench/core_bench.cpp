// Frame-loop overhead: one frame with many components. Two shapes: every component doing a
// little work each frame, and a race-like scene where most components have no per-frame work
// (renderers, colliders, markers), objects sit four deep and a third of them are switched off.
#include <benchmark/benchmark.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"

namespace {

struct Spinner : engine::Component {
  float angle = 0;
  void update() override { angle += 0.5f; }
};

struct Marker : engine::Component {
  int value = 0;
};

void report(benchmark::State& state, int count) {
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_FrameWithComponents(benchmark::State& state) {
  engine::Engine& e = engine::Engine::instance();
  e.reset();
  e.setHeadless(true);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine::GameObject::create("o")->addComponent<Spinner>();
  e.runFrame();  // starts
  for (auto _ : state) e.runFrame();
  report(state, count);
  e.reset();
}
BENCHMARK(BM_FrameWithComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameOfARaceLikeScene(benchmark::State& state) {
  engine::Engine& e = engine::Engine::instance();
  e.reset();
  e.setHeadless(true);
  const int count = static_cast<int>(state.range(0));
  engine::GameObject* chain[4] = {};
  for (int i = 0; i < count; ++i) {
    const int depth = i % 4;
    engine::GameObject* o = engine::GameObject::create("o");
    if (depth > 0) o->transform().setParent(&chain[depth - 1]->transform());
    chain[depth] = o;
    if (i % 10 == 0)
      o->addComponent<Spinner>();
    else
      o->addComponent<Marker>();
  }
  // A third of the top-level objects (and so their subtrees) off.
  int roots = 0;
  for (auto& o : e.activeScene().objects())
    if (!o->transform().parent() && roots++ % 3 == 0) o->setActive(false);
  e.runFrame();  // starts
  for (auto _ : state) e.runFrame();
  report(state, count);
  e.reset();
}
BENCHMARK(BM_FrameOfARaceLikeScene)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
