#include "engine/render/render_settings.hpp"

#include <cmath>

namespace engine {
namespace {

struct Values {
  int samples = 0;
  AnisotropicFiltering aniso = AnisotropicFiltering::Enable;
  bool anisoSupported = false;
  bool shadows = true;
  Color ambient{0.45f, 0.47f, 0.52f, 1};
  FogMode fog = FogMode::Off;
  Color fogColor{0.7f, 0.75f, 0.8f, 1};
  float fogStart = 50, fogEnd = 400, fogDensity = 0.01f;
};

Values& v() {
  static Values values;
  return values;
}

}  // namespace

void RenderSettings::setAntiAliasing(int samples) {
  v().samples = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}
int RenderSettings::antiAliasing() { return v().samples; }
void RenderSettings::setAnisotropicFiltering(AnisotropicFiltering mode) { v().aniso = mode; }
AnisotropicFiltering RenderSettings::anisotropicFiltering() { return v().aniso; }
bool RenderSettings::anisotropicSupported() { return v().anisoSupported; }
void RenderSettings::setAnisotropicSupported(bool s) { v().anisoSupported = s; }
void RenderSettings::setShadows(bool on) { v().shadows = on; }
bool RenderSettings::shadows() { return v().shadows; }
void RenderSettings::setAmbientLight(Color c) { v().ambient = c; }
Color RenderSettings::ambientLight() { return v().ambient; }

void RenderSettings::setFog(FogMode mode, Color color, float start, float end, float density) {
  auto finite = [](float x, float d) { return std::isfinite(x) ? x : d; };
  v().fog = mode;
  v().fogColor = color;
  v().fogStart = std::max(0.0f, finite(start, 0));
  v().fogEnd = std::max(v().fogStart + 0.01f, finite(end, v().fogStart + 1));
  v().fogDensity = std::max(0.0f, finite(density, 0));
}
FogMode RenderSettings::fogMode() { return v().fog; }
Color RenderSettings::fogColor() { return v().fogColor; }
float RenderSettings::fogStart() { return v().fogStart; }
float RenderSettings::fogEnd() { return v().fogEnd; }
float RenderSettings::fogDensity() { return v().fogDensity; }

void RenderSettings::reset() {
  bool supported = v().anisoSupported;
  v() = Values{};
  v().anisoSupported = supported;
}

}  // namespace engine
