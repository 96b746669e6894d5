#include "velmorine/terrain/heightmapbuilder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/noise/combinators.hpp"
#include "engine/noise/gradient_noise.hpp"
#include "engine/noise/pink_noise.hpp"
#include "engine/noise/ridged_noise.hpp"

namespace velmorine {

namespace noise = engine::noise;

namespace {

constexpr int kMaxThreads = 256;

float eval(const noise::GeneratorPtr& g, engine::Vec3 p) {
  return g ? static_cast<float>(g->value(p.x, p.y, p.z)) : 0.0f;
}

// 0.5 * (1 + n), built from generators as the graph defines it.
noise::GeneratorPtr halfOnePlus(noise::GeneratorPtr n) {
  return noise::product(noise::constant(0.5), noise::sum(noise::constant(1.0), std::move(n)));
}

noise::GeneratorPtr pink(int seed, double frequency, int octaves, double persistence) {
  noise::PinkSettings s;
  s.seed = seed;
  s.frequency = frequency;
  s.octaves = octaves;
  s.persistence = persistence;
  return std::make_shared<noise::PinkNoise>(s);
}

noise::GeneratorPtr ridged(int seed, double frequency, int octaves) {
  noise::RidgedSettings s;
  s.seed = seed;
  s.frequency = frequency;
  s.octaves = octaves;
  return std::make_shared<noise::RidgedNoise>(s);
}

}  // namespace

Heightmapbuilder::~Heightmapbuilder() { Abort(); }

int Heightmapbuilder::seed() {
  // 32-bit wrap-around, as the seed arithmetic is defined.
  const auto value =
      static_cast<std::uint32_t>(_seed) + static_cast<std::uint32_t>(_seedcounter) * 1000u;
  ++_seedcounter;
  return static_cast<int>(value);
}

void Heightmapbuilder::initNoiseGenerators() {
  _seedcounter = 0;
  _seed = TerrainSeed;
  noise_islands = halfOnePlus(pink(seed(), Roughness * 0.001, 6, 0.4));
  noise_mountain = halfOnePlus(noise::bias(pink(seed(), Freq_mountain * 0.000025, 2, 0.5), 0.0));
  noise_ridge = ridged(seed(), 0.0005, 6);
  noise_bump = halfOnePlus(
      noise::scalePoint(std::make_shared<noise::GradientNoise>(seed()), 0.0008, 0.0, 0.0008));
  noise_smallbumps = pink(seed(), 0.0075, 1, 0.5);
  noise_smallbumps2 = ridged(seed(), BumpRoughness * 0.0075 * 10, 4);
}

float Heightmapbuilder::sampleSpacing(float scale) {
  return scale > 10 ? scale * (1 - 0.005f * scale) : scale;
}

float Heightmapbuilder::clipEdges(float value, engine::Vec3 pos, int /*h*/, int /*w*/) const {
  const float hx = TerrainSize.x * 0.5f;
  const float hz = TerrainSize.z * 0.5f;
  const float dx = std::fabs(hx - pos.x) / hx;
  const float dz = std::fabs(hz - pos.z) / hz;
  const float d = dx > dz ? dx : dz;
  return value + EdgeDir * static_cast<float>(std::pow(static_cast<double>(d), 10.0)) * -0.75f;
}

float Heightmapbuilder::sampleHeight(engine::Vec3 point) const {
  const float bump = eval(noise_bump, point);
  const float islands = eval(noise_islands, point);
  const float mountain = eval(noise_mountain, point);
  float ridge = 0;
  if (mountain >= 0.33f) ridge = (mountain - 0.33f) * eval(noise_ridge, point);
  const float small = eval(noise_smallbumps, point);
  const float small2 = eval(noise_smallbumps2, point);

  float h = bump * bump * HeightMultiplier * 0.3f + 0.05f;
  h = (islands - 0.5f) * 0.1f + h;
  h = 0.75f * ridge + h;
  h = small * (BumpMultiplier * 0.009f) + h;
  h = small2 * 0.005f + h;
  return clipEdges(h, point, Heightmap.rows(), Heightmap.columns());
}

int Heightmapbuilder::resolveThreadCount(int threadCount) {
  if (threadCount >= 1) return std::min(threadCount, kMaxThreads);
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(cores), 1, kMaxThreads);
}

void Heightmapbuilder::normalise(engine::HeightGrid& grid, float top) {
  if (!(top >= 1)) return;
  const float k = 1 / top;
  for (float& cell : grid.cells()) cell *= k;
}

namespace {

// The rows of one thread's block, [begin, end), packed in one word so that the owner (taking rows
// from the front) and a thread that has run out of its own (taking the back half) never both get
// the same row. On its own cache line: the owner touches it once a row.
struct alignas(64) RowBlock {
  std::atomic<std::uint64_t> range{0};

  static std::uint64_t pack(std::uint32_t begin, std::uint32_t end) {
    return std::uint64_t(end) << 32 | begin;
  }
  void set(int begin, int end) { range.store(pack(std::uint32_t(begin), std::uint32_t(end))); }
  int remaining() const {
    const std::uint64_t r = range.load(std::memory_order_relaxed);
    return int(std::uint32_t(r >> 32)) - int(std::uint32_t(r));
  }
  // The next row from the front; -1 when the block is empty.
  int takeFront() {
    std::uint64_t r = range.load(std::memory_order_relaxed);
    while (true) {
      const std::uint32_t begin = std::uint32_t(r), end = std::uint32_t(r >> 32);
      if (begin >= end) return -1;
      if (range.compare_exchange_weak(r, pack(begin + 1, end), std::memory_order_relaxed))
        return int(begin);
    }
  }
  // The back half of what is left, as [first, last); false when nothing is left.
  bool takeBack(int& first, int& last) {
    std::uint64_t r = range.load(std::memory_order_relaxed);
    while (true) {
      const std::uint32_t begin = std::uint32_t(r), end = std::uint32_t(r >> 32);
      if (begin >= end) return false;
      const std::uint32_t split = end - (end - begin + 1) / 2;
      if (range.compare_exchange_weak(r, pack(begin, split), std::memory_order_relaxed)) {
        first = int(split);
        last = int(end);
        return true;
      }
    }
  }
};

}  // namespace

void Heightmapbuilder::fillHeightmap() {
  const int rows = Heightmap.rows();
  const int columns = Heightmap.columns();
  const float sx = sampleSpacing(HeightmapScale.x);
  const float sy = sampleSpacing(HeightmapScale.y);
  const int threads = std::clamp(resolveThreadCount(ThreadCount), 1, std::max(rows, 1));

  // Each thread fills one contiguous block of rows, front to back; one that finishes early takes
  // the back half of the fullest block left, so a thread the machine holds up does not hold up
  // the fill. Each keeps the highest height it has seen.
  std::vector<RowBlock> blocks(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t)
    blocks[std::size_t(t)].set(int(std::int64_t(rows) * t / threads),
                               int(std::int64_t(rows) * (t + 1) / threads));
  std::vector<float> tops(static_cast<std::size_t>(threads) * 16, 0.0f);  // a line apart
  auto fillRow = [&](int r, float& top) {
    float* out = Heightmap.row(r);
    const float z = static_cast<float>(r) * sy;
    for (int c = 0; c < columns; ++c) {
      const float h = sampleHeight({static_cast<float>(c) * sx, 0.0f, z});
      out[c] = h;
      if (h > top) top = h;
    }
  };
  auto work = [&](int t) {
    float top = 0;
    RowBlock& own = blocks[std::size_t(t)];
    for (int r; !abortRequested() && (r = own.takeFront()) >= 0;) fillRow(r, top);
    while (!abortRequested()) {
      RowBlock* fullest = nullptr;
      for (RowBlock& b : blocks)
        if (b.remaining() > 0 && (!fullest || b.remaining() > fullest->remaining())) fullest = &b;
      int first = 0, last = 0;
      if (!fullest) break;
      if (!fullest->takeBack(first, last)) continue;
      // The stolen rows become this thread's block, to be shared again in turn.
      own.set(first, last);
      for (int r; !abortRequested() && (r = own.takeFront()) >= 0;) fillRow(r, top);
    }
    tops[static_cast<std::size_t>(t) * 16] = top;
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  for (std::thread& helper : helpers) helper.join();
  if (abortRequested()) return;

  float top = 0;
  for (float t : tops)
    if (t > top) top = t;
  normalise(Heightmap, top);
}

void Heightmapbuilder::ThreadFunction() {
  initNoiseGenerators();
  fillHeightmap();
}

}  // namespace velmorine
