#pragma once
// The heightmap job: builds six coherent-noise generators from a base seed and fills a square
// grid of normalised heights with them, on a worker thread.
//
// Height of a sample at (x, 0, z), in single precision and in this order:
//   h = bump^2 * HeightMultiplier * 0.3 + 0.05
//   h = (islands - 0.5) * 0.1 + h
//   h = 0.75 * ridge + h            (ridge = (mountain - 0.33) * ridged noise, only where the
//                                    mountain mask reaches 0.33; 0 elsewhere, not evaluated)
//   h = small * (BumpMultiplier * 0.009) + h
//   h = small2 * 0.005 + h
//   h = clipEdges(h, point)
// When the highest height reaches 1, every cell is divided by it (one division, N*N products).
//
// The fill may split its rows over several threads (ThreadCount; 0 = all cores); every cell is
// computed by the same code whichever thread takes it, so the grid is bit-identical to the
// one-thread fill.
#include "engine/math/vec.hpp"
#include "engine/noise/generator.hpp"
#include "engine/terrain/grid.hpp"
#include "velmorine/terrain/threaded_job.hpp"

namespace velmorine {

class Heightmapbuilder : public ThreadedJob {
 public:
  Heightmapbuilder() = default;
  ~Heightmapbuilder() override;

  engine::HeightGrid Heightmap;  // [row = z][column = x]; the creator sizes it N x N
  int TerrainSeed = 0;
  engine::Vec3 TerrainSize{1, 1, 1};
  engine::Vec2 HeightmapScale{0.5f, 0.5f};  // world units between samples along x and z
  float EdgeDir = 1;                        // +1 lowers the border, -1 raises it
  float Freq_mountain = 1;
  float BumpMultiplier = 0;
  float HeightMultiplier = 2;
  float Roughness = 1;
  float BumpRoughness = 1;
  int ThreadCount = 0;  // threads of the fill; 0 = all cores

  engine::noise::GeneratorPtr noise_islands, noise_mountain, noise_ridge, noise_bump,
      noise_smallbumps, noise_smallbumps2;

  // Resets the seed counter, copies TerrainSeed and builds the six generators; their seeds are
  // TerrainSeed + 0, 1000, ..., 5000 in table order.
  void initNoiseGenerators();
  // Fills Heightmap with the current generators and normalises it (the work after
  // initNoiseGenerators). Stops between rows when the job is aborted, leaving the grid partial.
  void fillHeightmap();
  // The height of one sample point, edge shaping included (a null generator reads as 0).
  float sampleHeight(engine::Vec3 point) const;
  // Edge shaping: value + EdgeDir * d^10 * -0.75, d the larger normalised distance of `pos` from
  // the centre along x or z. `h` and `w` do not influence the result.
  float clipEdges(float value, engine::Vec3 pos, int h, int w) const;

  // Distance between samples for a heightmap scale component: the scale itself up to 10, beyond
  // that scale * (1 - 0.005 * scale).
  static float sampleSpacing(float scale);
  // Divides every cell by `top` when top >= 1 (as one reciprocal and N*N products).
  static void normalise(engine::HeightGrid& grid, float top);
  // The number of threads a ThreadCount setting means here.
  static int resolveThreadCount(int threadCount);

  int seedCounter() const { return _seedcounter; }

 protected:
  void ThreadFunction() override;

 private:
  int seed();  // _seed + _seedcounter * 1000, then counts the read

  int _seedcounter = 0;
  int _seed = 0;
};

}  // namespace velmorine
