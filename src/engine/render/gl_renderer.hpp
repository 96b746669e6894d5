#pragma once
// Draws the scene's cameras with OpenGL 3.3 core or OpenGL ES 3.0 (shaders get their version line
// at run time): sky, opaque meshes, then transparent meshes, 3D text and particles back to front,
// camera by camera in depth order, so a display-layer camera that clears only depth draws over the
// world. Honours RenderSettings (multisampling through an offscreen buffer, anisotropic filtering,
// a shadow map from the main light) and per-scene fog and sky. Needs a current GL context.
#include <memory>

namespace engine {

class GlRenderer {
 public:
  // `es` selects GLSL ES 3.00. Returns null (logged) when the shaders cannot be built.
  static std::unique_ptr<GlRenderer> create(bool es);
  ~GlRenderer();

  // Renders every camera into a framebuffer of the drawable size and leaves the result in the
  // default framebuffer.
  void renderFrame(int width, int height);
  const char* glslVersionLine() const;
  // Compiles the shader variants and uploads the meshes and textures that the current scene's
  // renderers need, so a scene pays for them while loading instead of in its first frames.
  void prepare();

  struct Stats {
    int drawCalls = 0;
    int triangles = 0;
    int culled = 0;
  };
  const Stats& lastStats() const { return stats_; }

  struct State;

 private:
  GlRenderer();
  std::unique_ptr<State> s_;
  Stats stats_;
};

}  // namespace engine
