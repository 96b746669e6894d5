/*
 * Bakes a terrain from a seed text and writes it as a 16-bit greyscale PNG, with optional colour
 * previews of the texture layers and the trees. `run` checks the options and output paths first,
 * so a bad argument fails before the costly bake. Texturing and foliage are not handed the
 * terrain: they work through the active terrain, which `run` sets before them and clears
 * afterwards, and the preview writers then read the results back from the terrain object. With
 * --json the seed and height range are printed last, once the images are written.
 */
#include "commands/terrain_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_context.hpp"
#include "engine/image/png_writer.hpp"
#include "engine/platform/data_paths.hpp"
#include "engine/platform/random.hpp"
#include "engine/terrain/terrain.hpp"
#include "velmorine/terrain/terrain_bake.hpp"
#include "velmorine/terrain/terrain_foliage.hpp"
#include "velmorine/terrain/terrain_generation.hpp"
#include "velmorine/terrain/terrain_texturing.hpp"

namespace velmorine::app {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string seedText;
  int size = 513;
  std::string out = "terrain.png";
  std::string texture;
  std::string foliage;
  int threads = 0;
  bool mountains = false;
  bool json = false;
};

// The extent handed to the bake. It does not depend on --size, which changes the number of samples
// and not the size of the world.
constexpr engine::Vec3 kWorldSize{2000, 600, 2000};
constexpr int kMaxThreads = 256;

// A power of two has a single bit set, so m & (m - 1) is zero. 513 gives 512 & 511 = 0 and passes;
// 514 gives 513 & 512 = 512 and fails. The test m > 0 rejects n = 1 and below.
bool isPowerOfTwoPlusOne(int n) {
  const int m = n - 1;
  return m > 0 && (m & (m - 1)) == 0;
}

// Refuses a path that cannot be written before any work is done.
void checkWritable(const std::string& option, const std::string& path) {
  if (path.empty()) throw UsageError(option + ": the file name is empty");
  const fs::path p(path);
  std::error_code ec;
  // The error_code overloads return false on a failed lookup instead of throwing, so a bad path
  // ends in one of these usage errors.
  if (fs::is_directory(p, ec)) throw UsageError(option + " " + path + ": is a directory");
  // A bare name such as terrain.png has no parent path and is checked against the current
  // directory.
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) throw UsageError(option + " " + path + ": no such directory");
  // Tests the directory and not the file, which may not exist yet.
  if (::access(dir.c_str(), W_OK) != 0)
    throw UsageError(option + " " + path + ": the directory is not writable");
}

// Turns an image writer's result into an exception. `error` is a reference, so its text is read
// here, after the writer in the other argument has filled it.
void write(bool ok, const std::string& error) {
  if (!ok) throw UsageError(error);
}

// Clamps before scaling, so values outside 0..1 cannot wrap around: 0.5 gives 127.5 and rounds to
// 128, while 1.2 gives 255.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Heights become 16-bit samples row by row on the encoder's threads, so the conversion is not a
// serial pass of its own. v + 0.5 truncated, in double precision, is lround(v) for v >= 0 without
// the call.
void writeHeightmap(const engine::Terrain& terrain, const std::string& file, int threads) {
  const engine::HeightGrid& h = terrain.heights();
  // Fills one row on demand. It may run on several threads at once, so it only reads the shared
  // heights and writes to the buffer it is given.
  const auto rows = [&h](int y, std::uint8_t* out) {
    const float* row = h.row(y);
    for (int x = 0; x < h.columns(); ++x) {
      const double v = static_cast<double>(std::clamp(row[x], 0.0f, 1.0f) * 65535.0f);
      // NOLINTNEXTLINE(bugprone-incorrect-roundings): v >= 0, so this is lround(v) (above).
      const auto sample = static_cast<std::uint16_t>(v + 0.5);
      // PNG stores 16-bit samples high byte first. A height of 0.5 scales to 32767.5, becomes
      // 32768 and is written as 0x80, 0x00.
      out[2 * x] = static_cast<std::uint8_t>(sample >> 8);
      out[2 * x + 1] = static_cast<std::uint8_t>(sample);
    }
  };
  std::string error;
  write(engine::writePng(file, h.columns(), h.rows(), engine::PngFormat::Grey16, rows, error,
                         threads),
        error);
}

// Each alphamap cell coloured by its layer weights times the layer colours.
void writeTexturePreview(const engine::Terrain& terrain, const std::vector<TTexture>& layers,
                         const std::string& file) {
  const int r = terrain.alphamapResolution();
  const int layerCount = terrain.alphamapLayers();
  const std::vector<float>& weights = terrain.alphamapCells();  // [z][x][layer]
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(r) * r * 3);
  for (int z = 0; z < r; ++z) {
    for (int x = 0; x < r; ++x) {
      float c[3] = {0, 0, 0};
      // Cells lie row after row with their layer weights side by side. At r = 512 with 4 layers,
      // cell x = 3, z = 2 starts at (2 * 512 + 3) * 4 = 4108.
      const float* cell = &weights[(static_cast<std::size_t>(z) * r + x) * layerCount];
      for (int k = 0; k < layerCount; ++k) {
        // `layers` needs an entry for each alphamap layer; `run` passes the same list that
        // GenerateTexture was given.
        const engine::Color& col = layers[static_cast<std::size_t>(k)].color;
        const float w = cell[k];
        // Weights of 0.75 on pure red and 0.25 on pure green add up to (0.75, 0.25, 0), stored as
        // 191, 64, 0.
        c[0] += w * col.r, c[1] += w * col.g, c[2] += w * col.b;
      }
      for (float v : c) pixels.push_back(toByte(v));
    }
  }
  std::string error;
  write(engine::writePngRgb8(file, r, r, pixels, error), error);
}

// Grey ground by height, blue at or below `waterLevel`, a dot per tree (dark green for prototype
// 0, light green for 1).
void writeFoliagePreview(const engine::Terrain& terrain, float waterLevel,
                         const std::string& file) {
  const int r = terrain.alphamapResolution();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(r) * r * 3);
  for (int z = 0; z < r; ++z) {
    for (int x = 0; x < r; ++x) {
      const float g = terrain.getHeight(x, z);
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(z) * r + x) * 3];
      if (g <= waterLevel) {
        p[0] = 40, p[1] = 70, p[2] = 140;
      } else {
        // Land starts at a quarter of full brightness, so low ground does not turn black. Height
        // 300 in a terrain 600 high gives 0.625, stored as 159.
        const std::uint8_t v = toByte(0.25f + 0.75f * g / terrain.size().y);
        p[0] = p[1] = p[2] = v;
      }
    }
  }
  for (const engine::TreeInstance& t : terrain.treeInstances()) {
    // Tree positions are fractions of the terrain's side. At r = 512, 0.5 lands on pixel 256, and
    // 1.0 would give 512, one past the end, so it is clamped to 511.
    const int x = std::clamp(static_cast<int>(t.position.x * r), 0, r - 1);
    const int z = std::clamp(static_cast<int>(t.position.z * r), 0, r - 1);
    // Trees are drawn over the finished ground; when two share a pixel the later one shows.
    std::uint8_t* p = &pixels[(static_cast<std::size_t>(z) * r + x) * 3];
    if (t.prototypeIndex == 0)
      p[0] = 20, p[1] = 90, p[2] = 30;
    else
      p[0] = 90, p[1] = 170, p[2] = 60;
  }
  std::string error;
  write(engine::writePngRgb8(file, r, r, pixels, error), error);
}

void run(const Options& o) {
  if (o.size < 33 || o.size > 4097 || !isPowerOfTwoPlusOne(o.size))
    throw UsageError("--size " + std::to_string(o.size) +
                     ": must be 2^k + 1 between 33 and 4097 (33, 65, ..., 513, 1025, 2049, 4097)");
  if (o.threads < 0 || o.threads > kMaxThreads)
    throw UsageError("--threads " + std::to_string(o.threads) + ": must be 0 (all cores) to " +
                     std::to_string(kMaxThreads));
  checkWritable("--out", o.out);
  if (!o.texture.empty()) checkWritable("--texture", o.texture);
  if (!o.foliage.empty()) checkWritable("--foliage", o.foliage);
  // Without --assets the directory DataPaths already uses is left alone.
  if (!globalOptions().assetsDir.empty())
    engine::DataPaths::setAssetsDir(globalOptions().assetsDir);

  TerrainBakeSettings settings;
  settings.seedText = o.seedText;
  settings.resolution = o.size;
  settings.size = kWorldSize;
  settings.surroundedByMountains = o.mountains;
  settings.threads = o.threads;
  std::optional<engine::Terrain> terrain = bakeTerrain(settings);
  if (!terrain) throw std::runtime_error("the heightmap could not be generated");
  // Works the seed number out from the text again, for the foliage pass and the JSON output.
  const int seed = TerrainGeneration::accumulateSeed(0, o.seedText);  // one makeHeightmap call

  writeHeightmap(*terrain, o.out, o.threads);
  // Has to be set before the texture and foliage passes, which take no terrain argument.
  engine::Terrain::setActiveTerrain(&*terrain);
  if (!o.texture.empty()) {
    const std::vector<TTexture> layers = defaultTerrainTextures();
    TerrainTexturing::GenerateTexture(layers);
    writeTexturePreview(*terrain, layers, o.texture);
  }
  if (!o.foliage.empty()) {
    // Seeded right before the foliage pass, so its random sequence starts at the same point with
    // or without --texture. A negative seed wraps: -1 becomes 4294967295.
    engine::Random::seed(static_cast<std::uint32_t>(seed));  // the same trees for the same seed
    TerrainFoliage foliage;
    foliage.GenerateFoliage();
    writeFoliagePreview(*terrain, foliage.waterLevel, o.foliage);
  }
  // The terrain is a local and dies when `run` returns; without this the active pointer would
  // outlive it.
  engine::Terrain::setActiveTerrain(nullptr);

  if (o.json) {
    const auto& cells = terrain->heights().cells();
    // The range comes from the stored heights, without the clamp to 0..1 that the PNG applies.
    const auto [lo, hi] = std::minmax_element(cells.begin(), cells.end());
    nlohmann::json j = {{"seedText", o.seedText},
                        {"seed", seed},
                        {"size", o.size},
                        {"min", *lo},
                        {"max", *hi},
                        {"out", o.out}};
    // The key is present only with --foliage, so a reader can tell "no trees placed" from "not
    // asked for".
    if (!o.foliage.empty()) j["trees"] = terrain->treeInstances().size();
    std::printf("%s\n", j.dump().c_str());
  }
}

}  // namespace

void addTerrainCommand(CLI::App& root) {
  // Static because the options and the callback use it after this function has returned.
  static Options o;
  o = Options{};  // a fresh command line starts from the defaults
  auto* cmd = root.add_subcommand("terrain", "Generate a terrain heightmap from a seed text");
  cmd->add_option("--seed", o.seedText, "The terrain's seed text")->required();
  cmd->add_option("--size", o.size, "Heightmap samples per side: 2^k + 1 from 33 to 4097")
      ->capture_default_str();
  cmd->add_option("--out", o.out, "The heightmap, a 16-bit greyscale PNG")->capture_default_str();
  cmd->add_option("--texture", o.texture, "Also write a preview of the texture-layer weights");
  cmd->add_option("--foliage", o.foliage, "Also write a preview of the tree positions");
  cmd->add_option("--threads", o.threads, "Threads of the heightmap fill (0 = all cores)")
      ->capture_default_str();
  cmd->add_flag("--mountains", o.mountains, "Raise the border into mountains instead of water");
  cmd->add_flag("--json", o.json, "Print one JSON object with the seed and the height range");
  cmd->add_option("--data-dir", globalOptions().dataDir, "Accepted for every command; unused here");
  cmd->add_option("--assets", globalOptions().assetsDir, "Directory holding the game's assets");
  cmd->callback([] { run(o); });
}

}  // namespace velmorine::app
