#pragma once
// Draws the scene's cameras with OpenGL 3.3 core or OpenGL ES 3.0 (shaders get their version line
// at run time). A frame runs these passes:
//   shadow map  (from the main light around the main camera, when shadows are on)
//   world       every camera that is not a display-layer camera, in depth order, into the world
//               target: the window itself at render scale 1 without anti-aliasing, else an
//               offscreen target of scale x the window (multisampled when anti-aliasing is on);
//               each camera draws its opaque meshes near to far, then the sky where nothing
//               covers it, then transparent meshes, 3D text and particles back to front
//   upscale     the offscreen world onto the window, filtered (skipped when drawn in place)
//   display     orthographic cameras that clear only depth (the HUD and the controls), at the
//               window's full resolution: depth is cleared only where their opaque meshes lie,
//               and their transparent meshes draw in back-to-front order over them
// Lighting is the main light, one more directional light and up to four point lights (see
// FrameLights), per pixel or, with RenderSettings::vertexLighting, per vertex. Needs a current GL
// context.
#include <memory>

namespace engine {

class GlRenderer {
 public:
  // `es` selects GLSL ES 3.00. Returns null (logged) when the shaders cannot be built.
  static std::unique_ptr<GlRenderer> create(bool es);
  ~GlRenderer();

  // Renders every camera for a drawable of width x height pixels, the world at `worldScale` of it
  // (clamped to [1/32, 1]), and leaves the result in the default framebuffer.
  void renderFrame(int width, int height, float worldScale = 1);
  const char* glslVersionLine() const;
  // Compiles the shader variants and uploads the meshes and textures that the current scene's
  // renderers need, so a scene pays for them while loading instead of in its first frames.
  void prepare();

  struct Stats {
    int drawCalls = 0;
    int triangles = 0;
    int culled = 0;
    int worldWidth = 0;  // the size the world was drawn at
    int worldHeight = 0;
  };
  const Stats& lastStats() const { return stats_; }

  struct State;

 private:
  GlRenderer();
  std::unique_ptr<State> s_;
  Stats stats_;
};

}  // namespace engine
