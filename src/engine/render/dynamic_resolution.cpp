#include "engine/render/dynamic_resolution.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float quantise(float s) {
  return std::round(s / DynamicResolution::kStep) * DynamicResolution::kStep;
}

}  // namespace

float DynamicResolution::update(double frameSeconds, double targetSeconds, float minScale,
                                float maxScale) {
  minScale = std::clamp(minScale, kStep, 1.0f);
  maxScale = std::clamp(maxScale, minScale, 1.0f);
  if (!std::isfinite(frameSeconds) || frameSeconds < 0 || !(targetSeconds > 0)) {
    scale_ = std::clamp(scale_, minScale, maxScale);
    return scale_;
  }
  // A short memory of the frame time: one slow frame among fast ones is not a trend, two are.
  smoothed_ = smoothed_ <= 0 ? frameSeconds : smoothed_ * 0.6 + frameSeconds * 0.4;
  double load = std::max(smoothed_, frameSeconds * 0.75) / targetSeconds;
  if (load > 1.0) {
    // Cost follows the pixel count, the square of the scale: aim a little under the target.
    float wanted = scale_ * float(std::sqrt(0.92 / load));
    scale_ = std::min(scale_ - kStep, quantise(wanted));
    calmFrames_ = 0;
  } else if (load < 0.8) {
    if (++calmFrames_ >= 12) {
      scale_ += kStep;
      calmFrames_ = 0;
    }
  } else {
    calmFrames_ = 0;
  }
  scale_ = std::clamp(quantise(scale_), minScale, maxScale);
  return scale_;
}

}  // namespace engine
