#pragma once
// Render quality and scene-wide look: anti-aliasing samples, anisotropic filtering, shadows, the
// 3D render scale and dynamic resolution, per-vertex lighting, ambient light and fog. Values can
// change at any time; the renderer applies them at the next frame (headless runs keep the values
// and draw nothing).
#include "engine/math/vec.hpp"

namespace engine {

enum class AnisotropicFiltering { Disable, Enable, ForceEnable };  // Enable = where a texture asks
enum class FogMode { Off, Linear, Exponential };

class RenderSettings {
 public:
  // 0, 2, 4 or 8 multisample samples; other values are rounded down to one of those.
  static void setAntiAliasing(int samples);
  static int antiAliasing();
  static void setAnisotropicFiltering(AnisotropicFiltering mode);
  static AnisotropicFiltering anisotropicFiltering();
  // Set by the renderer once it knows whether the GL extension exists (false until then).
  static bool anisotropicSupported();
  static void setAnisotropicSupported(bool supported);
  static void setShadows(bool on);
  static bool shadows();
  // Set by the renderer: true on a software rasteriser, where textures are filtered without
  // anisotropy whatever the mode asks (every extra texel costs CPU time there).
  static bool softwareRenderer();
  static void setSoftwareRenderer(bool software);

  // The world (not the display layer or the GUI) is drawn at `renderScale` x the window size and
  // upscaled; clamped to [0.25, 1]. With dynamic resolution the scale moves between
  // `minRenderScale` and `renderScale` to hold `frameTimeTarget` seconds a frame.
  static void setRenderScale(float scale);
  static float renderScale();
  static void setDynamicResolution(bool on, float minScale = 0.5f);
  static bool dynamicResolution();
  static float minRenderScale();
  static void setFrameTimeTarget(double seconds);
  static double frameTimeTarget();
  // Lighting and fog worked out per vertex instead of per pixel (no shadows then).
  static void setVertexLighting(bool on);
  static bool vertexLighting();

  static void setAmbientLight(Color c);
  static Color ambientLight();
  static void setFog(FogMode mode, Color color, float start, float end, float density);
  static FogMode fogMode();
  static Color fogColor();
  static float fogStart();
  static float fogEnd();
  static float fogDensity();
  // How far the world is drawn, as a share of the scene's fog: linear fog ends at
  // fogStart + share x (fogEnd - fogStart) and exponential fog is 1 / share as dense, and the
  // renderer leaves out what lies wholly beyond the end. Clamped to [0.25, 1]; 1 draws the fog as
  // the scene sets it.
  static void setViewDistance(float share);
  static float viewDistance();
  // The fog as drawn, the view distance applied.
  static float drawnFogEnd();
  static float drawnFogDensity();

  // Restores every default (tests, scene changes).
  static void reset();
};

}  // namespace engine
