#pragma once
// Combinators of the noise graph: constants, sums, products, maxima, the bias adjustment and
// coordinate scaling. Each node holds shared pointers to its sources; a null source reads as 0.
#include "engine/noise/generator.hpp"

namespace engine::noise {

class Constant final : public Generator {
 public:
  explicit Constant(double value) : value_(value) {}
  double value(double, double, double) const override { return value_; }

 private:
  double value_;
};

// A node of two sources; the operators below differ only in how they join the two values.
class BinaryGenerator : public Generator {
 public:
  BinaryGenerator(GeneratorPtr a, GeneratorPtr b) : a_(std::move(a)), b_(std::move(b)) {}

 protected:
  GeneratorPtr a_, b_;
};

class Sum final : public BinaryGenerator {
 public:
  using BinaryGenerator::BinaryGenerator;
  double value(double x, double y, double z) const override;
};

class Product final : public BinaryGenerator {
 public:
  using BinaryGenerator::BinaryGenerator;
  double value(double x, double y, double z) const override;
};

class Maximum final : public BinaryGenerator {
 public:
  using BinaryGenerator::BinaryGenerator;
  double value(double x, double y, double z) const override;
};

// The bias adjustment: clamps its source to [-1, 1], then bends the clamped value toward +1
// (strength > 0) or -1 (strength < 0) with Perlin's bias curve t^(log(b) / log(0.5)) on
// t = (v + 1) / 2, b = (1 + strength) / 2. Strength 0 passes the clamped value unchanged;
// strengths are limited to (-1, 1).
class Bias final : public Generator {
 public:
  Bias(GeneratorPtr source, double strength);
  double value(double x, double y, double z) const override;

 private:
  GeneratorPtr source_;
  double strength_;
  double exponent_;
};

// Evaluates its source at (x * sx, y * sy, z * sz).
class ScalePoint final : public Generator {
 public:
  ScalePoint(GeneratorPtr source, double sx, double sy, double sz)
      : source_(std::move(source)), sx_(sx), sy_(sy), sz_(sz) {}
  double value(double x, double y, double z) const override;

 private:
  GeneratorPtr source_;
  double sx_, sy_, sz_;
};

// Builders that read like the graph they make.
GeneratorPtr constant(double value);
GeneratorPtr sum(GeneratorPtr a, GeneratorPtr b);
GeneratorPtr product(GeneratorPtr a, GeneratorPtr b);
GeneratorPtr maximum(GeneratorPtr a, GeneratorPtr b);
GeneratorPtr bias(GeneratorPtr source, double strength);
GeneratorPtr scalePoint(GeneratorPtr source, double sx, double sy, double sz);

}  // namespace engine::noise
