#pragma once
// Coherent-noise generators: a graph of small nodes, each a function of a 3D point.
//
// Every generator's value() is const and keeps no per-evaluation state, so one graph may be
// evaluated from several threads at once. Graphs are built from shared pointers to immutable
// nodes; building is cheap, evaluation is where the time goes.
#include <memory>

namespace engine::noise {

class Generator {
 public:
  virtual ~Generator() = default;
  virtual double value(double x, double y, double z) const = 0;
};

using GeneratorPtr = std::shared_ptr<const Generator>;

// Octave counts accepted by the fractal generators; other values are clamped into this range.
constexpr int kMinOctaves = 1;
constexpr int kMaxOctaves = 30;

// Frequency multiplier between successive octaves of the fractal generators.
constexpr double kDefaultLacunarity = 2.17;

}  // namespace engine::noise
