/*
 * Keeps the render settings in one process-wide set of values and cleans input as it is stored, so
 * that getters can return it as it is. Scales and fog values are limited in the setters, while the
 * few derived values (the lower scale limit and the fog as drawn) are worked out from the stored
 * ones on each call. Nothing here locks, so calls from several threads need their own ordering.
 */
#include "engine/render/render_settings.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Under half of a 47 Hz frame: what the world may cost when dynamic resolution holds the frame.
constexpr double kDefaultFrameTimeTarget = 0.0095;

// NaN and infinity become full scale. std::clamp alone would let NaN through, as its comparisons
// are false.
float clampScale(float s) { return std::isfinite(s) ? std::clamp(s, 0.25f, 1.0f) : 1.0f; }

struct Values {
  int samples = 0;
  AnisotropicFiltering aniso = AnisotropicFiltering::Enable;
  bool anisoSupported = false;
  bool shadows = true;
  bool software = false;
  float renderScale = 1;
  bool dynamic = false;
  float minScale = 0.5f;
  double frameTarget = kDefaultFrameTimeTarget;
  bool vertexLighting = false;
  Color ambient{0.45f, 0.47f, 0.52f, 1};
  FogMode fog = FogMode::Off;
  Color fogColor{0.7f, 0.75f, 0.8f, 1};
  float fogStart = 50, fogEnd = 400, fogDensity = 0.01f;
  float viewDistance = 1;
};

// A function-local static is built on the first call, so settings can be used even while other
// globals are being initialised.
Values& v() {
  static Values values;
  return values;
}

}  // namespace

void RenderSettings::setAntiAliasing(int samples) {
  // Rounds down to a supported count: 6 gives 4, while 1 and negative numbers give 0.
  v().samples = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}
int RenderSettings::antiAliasing() { return v().samples; }
void RenderSettings::setAnisotropicFiltering(AnisotropicFiltering mode) { v().aniso = mode; }
AnisotropicFiltering RenderSettings::anisotropicFiltering() { return v().aniso; }
bool RenderSettings::anisotropicSupported() { return v().anisoSupported; }
void RenderSettings::setAnisotropicSupported(bool s) { v().anisoSupported = s; }
void RenderSettings::setShadows(bool on) { v().shadows = on; }
bool RenderSettings::shadows() { return v().shadows; }
bool RenderSettings::softwareRenderer() { return v().software; }
void RenderSettings::setSoftwareRenderer(bool s) { v().software = s; }
void RenderSettings::setRenderScale(float scale) { v().renderScale = clampScale(scale); }
float RenderSettings::renderScale() { return v().renderScale; }
void RenderSettings::setDynamicResolution(bool on, float minScale) {
  v().dynamic = on;
  v().minScale = clampScale(minScale);
}
bool RenderSettings::dynamicResolution() { return v().dynamic; }
// Keeps the dynamic range in order when the upper scale is set below the lower one: a minimum of
// 0.5 with a render scale of 0.4 yields 0.4.
float RenderSettings::minRenderScale() { return std::min(v().minScale, v().renderScale); }
void RenderSettings::setFrameTimeTarget(double seconds) {
  // A zero, negative or non-finite target is ignored and the previous one stays.
  if (std::isfinite(seconds) && seconds > 0) v().frameTarget = seconds;
}
double RenderSettings::frameTimeTarget() { return v().frameTarget; }
void RenderSettings::setVertexLighting(bool on) { v().vertexLighting = on; }
bool RenderSettings::vertexLighting() { return v().vertexLighting; }

void RenderSettings::setAmbientLight(Color c) { v().ambient = c; }
Color RenderSettings::ambientLight() { return v().ambient; }

void RenderSettings::setFog(FogMode mode, Color color, float start, float end, float density) {
  auto finite = [](float x, float d) { return std::isfinite(x) ? x : d; };
  v().fog = mode;
  v().fogColor = color;
  // The start is stored first because the end is measured against it. A start of 80 with an end of
  // 60 gives an end of 80.01, and a non-finite end becomes start + 1.
  v().fogStart = std::max(0.0f, finite(start, 0));
  v().fogEnd = std::max(v().fogStart + 0.01f, finite(end, v().fogStart + 1));
  v().fogDensity = std::max(0.0f, finite(density, 0));
}
FogMode RenderSettings::fogMode() { return v().fog; }
Color RenderSettings::fogColor() { return v().fogColor; }
float RenderSettings::fogStart() { return v().fogStart; }
float RenderSettings::fogEnd() { return v().fogEnd; }
float RenderSettings::fogDensity() { return v().fogDensity; }
void RenderSettings::setViewDistance(float share) {
  v().viewDistance = std::isfinite(share) ? std::clamp(share, 0.25f, 1.0f) : 1.0f;
}
float RenderSettings::viewDistance() { return v().viewDistance; }
// With fog from 50 to 400 and a view distance of 0.5, the drawn end is 50 + 350 x 0.5 = 225.
float RenderSettings::drawnFogEnd() {
  return v().fogStart + (v().fogEnd - v().fogStart) * v().viewDistance;
}
// The division cannot meet zero, since the stored share is at least 0.25. Density 0.01 at share
// 0.5 is drawn as 0.02.
float RenderSettings::drawnFogDensity() { return v().fogDensity / v().viewDistance; }

void RenderSettings::reset() {
  // These two are facts the renderer reported, not choices, so they are carried over the reset.
  // Otherwise they would read false until reported again.
  bool supported = v().anisoSupported, software = v().software;
  v() = Values{};
  v().anisoSupported = supported;
  v().software = software;
}

}  // namespace engine
