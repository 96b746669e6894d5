// Heightmap fills: the builder on one thread and on all cores, next to a plain single-threaded
// libnoise graph of the same formula (libnoise's own modules, its ridged generator included).
#include <benchmark/benchmark.h>
#include <libnoise/noise.h>

#include <cmath>
#include <thread>

#include "velmorine/terrain/heightmapbuilder.hpp"

namespace {

constexpr int kSeed = 586;
constexpr float kWorld = 2000;

void setUp(velmorine::Heightmapbuilder& b, int n, int threads) {
  b.Heightmap = engine::HeightGrid(n, n);
  b.TerrainSeed = kSeed;
  b.TerrainSize = {kWorld, 600, kWorld};
  b.HeightmapScale = {kWorld / (n - 1), kWorld / (n - 1)};
  b.HeightMultiplier = 1;
  b.BumpMultiplier = 1;
  b.ThreadCount = threads;
}

// args: resolution, threads (0 = all cores)
void BM_BuilderFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    velmorine::Heightmapbuilder b;
    setUp(b, n, threads);
    b.initNoiseGenerators();
    b.fillHeightmap();
    benchmark::DoNotOptimize(b.Heightmap.cells().data());
  }
  state.counters["threads"] = velmorine::Heightmapbuilder::resolveThreadCount(threads);
  state.SetItemsProcessed(state.iterations() * n * n);
}

// The same generator graph and height formula written directly against libnoise, one thread.
void BM_LibnoiseBaseline(benchmark::State& state) {
  using namespace noise::module;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Const half, one;
    half.SetConstValue(0.5);
    one.SetConstValue(1.0);

    Perlin islandsN;
    islandsN.SetSeed(kSeed);
    islandsN.SetFrequency(0.001);
    islandsN.SetOctaveCount(6);
    islandsN.SetPersistence(0.4);
    islandsN.SetLacunarity(2.17);
    Add islandsSum;
    islandsSum.SetSourceModule(0, one);
    islandsSum.SetSourceModule(1, islandsN);
    Multiply islands;
    islands.SetSourceModule(0, half);
    islands.SetSourceModule(1, islandsSum);

    Perlin mountainN;
    mountainN.SetSeed(kSeed + 1000);
    mountainN.SetFrequency(0.000025);
    mountainN.SetOctaveCount(2);
    mountainN.SetPersistence(0.5);
    mountainN.SetLacunarity(2.17);
    Clamp mountainClamp;
    mountainClamp.SetSourceModule(0, mountainN);
    mountainClamp.SetBounds(-1, 1);
    Add mountainSum;
    mountainSum.SetSourceModule(0, one);
    mountainSum.SetSourceModule(1, mountainClamp);
    Multiply mountain;
    mountain.SetSourceModule(0, half);
    mountain.SetSourceModule(1, mountainSum);

    RidgedMulti ridge;
    ridge.SetSeed(kSeed + 2000);
    ridge.SetFrequency(0.0005);
    ridge.SetLacunarity(2.17);

    Perlin bumpN;
    bumpN.SetSeed(kSeed + 3000);
    bumpN.SetFrequency(1);
    bumpN.SetOctaveCount(1);
    ScalePoint bumpScaled;
    bumpScaled.SetSourceModule(0, bumpN);
    bumpScaled.SetScale(0.0008, 0, 0.0008);
    Add bumpSum;
    bumpSum.SetSourceModule(0, one);
    bumpSum.SetSourceModule(1, bumpScaled);
    Multiply bump;
    bump.SetSourceModule(0, half);
    bump.SetSourceModule(1, bumpSum);

    Perlin small;
    small.SetSeed(kSeed + 4000);
    small.SetFrequency(0.0075);
    small.SetOctaveCount(1);
    RidgedMulti small2;
    small2.SetSeed(kSeed + 5000);
    small2.SetFrequency(0.075);
    small2.SetOctaveCount(4);
    small2.SetLacunarity(2.17);

    engine::HeightGrid grid(n, n);
    const float s = kWorld / (n - 1);
    const float hx = kWorld * 0.5f;
    float top = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        const double x = c * s, z = r * s;
        const float b = static_cast<float>(bump.GetValue(x, 0, z));
        const float i = static_cast<float>(islands.GetValue(x, 0, z));
        const float m = static_cast<float>(mountain.GetValue(x, 0, z));
        const float ridgeV =
            m >= 0.33f ? (m - 0.33f) * static_cast<float>(ridge.GetValue(x, 0, z)) : 0;
        const float sm = static_cast<float>(small.GetValue(x, 0, z));
        const float sm2 = static_cast<float>(small2.GetValue(x, 0, z));
        float h = b * b * 1 * 0.3f + 0.05f;
        h = (i - 0.5f) * 0.1f + h;
        h = 0.75f * ridgeV + h;
        h = sm * 0.009f + h;
        h = sm2 * 0.005f + h;
        const float dx = std::fabs(hx - c * s) / hx, dz = std::fabs(hx - r * s) / hx;
        const float d = dx > dz ? dx : dz;
        h = h + static_cast<float>(std::pow(d, 10.0)) * -0.75f;
        grid.at(r, c) = h;
        if (h > top) top = h;
      }
    }
    velmorine::Heightmapbuilder::normalise(grid, top);
    benchmark::DoNotOptimize(grid.cells().data());
  }
  state.SetItemsProcessed(state.iterations() * n * n);
}

}  // namespace

BENCHMARK(BM_LibnoiseBaseline)->Arg(513)->Arg(1025)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuilderFill)
    ->Args({513, 1})
    ->Args({513, 0})
    ->Args({1025, 1})
    ->Args({1025, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
