/*
 * Evaluates the combining nodes of a noise graph: each value() here recurses into its sources
 * through eval(), and the builder functions wrap new nodes in shared pointers.
 */
#include "engine/noise/combinators.hpp"

#include <algorithm>
#include <cmath>

namespace engine::noise {

namespace {
double eval(const GeneratorPtr& g, double x, double y, double z) {
  return g ? g->value(x, y, z) : 0.0;
}
}  // namespace

double Sum::value(double x, double y, double z) const {
  return eval(a_, x, y, z) + eval(b_, x, y, z);
}

double Product::value(double x, double y, double z) const {
  return eval(a_, x, y, z) * eval(b_, x, y, z);
}

double Maximum::value(double x, double y, double z) const {
  // With one source missing, the other is floored at 0.
  return std::max(eval(a_, x, y, z), eval(b_, x, y, z));
}

Bias::Bias(GeneratorPtr source, double strength)
    : source_(std::move(source)), strength_(std::clamp(strength, -0.999, 0.999)) {
  // The clamp above keeps the first logarithm's argument within 0.0005 to 0.9995, so the exponent
  // is finite and positive. Strength 0.5 gives log(0.75) / log(0.5), about 0.415.
  exponent_ = std::log((1.0 + strength_) * 0.5) / std::log(0.5);
}

double Bias::value(double x, double y, double z) const {
  const double v = std::clamp(eval(source_, x, y, z), -1.0, 1.0);
  if (strength_ == 0.0) return v;  // exact pass-through, no round trip through [0, 1]
  const double t = (v + 1.0) * 0.5;
  // With strength 0.5, v = 0 gives t = 0.5, which the power raises to 0.75 and the rescaling
  // returns as 0.5; the ends -1 and 1 stay put.
  return std::pow(t, exponent_) * 2.0 - 1.0;
}

double ScalePoint::value(double x, double y, double z) const {
  return eval(source_, x * sx_, y * sy_, z * sz_);
}

GeneratorPtr constant(double value) { return std::make_shared<Constant>(value); }
GeneratorPtr sum(GeneratorPtr a, GeneratorPtr b) {
  return std::make_shared<Sum>(std::move(a), std::move(b));
}
GeneratorPtr product(GeneratorPtr a, GeneratorPtr b) {
  return std::make_shared<Product>(std::move(a), std::move(b));
}
GeneratorPtr maximum(GeneratorPtr a, GeneratorPtr b) {
  return std::make_shared<Maximum>(std::move(a), std::move(b));
}
GeneratorPtr bias(GeneratorPtr source, double strength) {
  return std::make_shared<Bias>(std::move(source), strength);
}
GeneratorPtr scalePoint(GeneratorPtr source, double sx, double sy, double sz) {
  return std::make_shared<ScalePoint>(std::move(source), sx, sy, sz);
}

}  // namespace engine::noise
