#pragma once
#include <CLI/CLI.hpp>

namespace velmorine::app {
// velmorine terrain --seed TEXT [--size N] [--out FILE.png] [--texture FILE.png]
//                   [--foliage FILE.png] [--threads K] [--mountains] [--json]
// Generates a terrain from the seed text and writes its heightmap as a 16-bit greyscale PNG
// (row = z, column = x; heights clamped to [0, 1]), optionally a preview of the texture-layer
// weights and one of the tree positions. --json prints one object with the numeric seed and the
// height range. A bad value throws UsageError (one line on stderr, exit status 2).
void addTerrainCommand(CLI::App& root);
}  // namespace velmorine::app
