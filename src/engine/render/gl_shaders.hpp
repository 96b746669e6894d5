#pragma once
// The renderer's GLSL programs. Mesh programs are compiled per feature set (texture, lighting per
// pixel or per vertex, shadows, fog, blending, the number of directional and point lights) rather
// than branched on: a software rasteriser pays for every branch side and every texture fetch.
// Needs a current GL context.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

namespace engine {

struct GlProgram {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  GLint loc(const char* name);
};

// Mesh program features, combined as bits; the light counts go in the bits above.
enum MeshFeature {
  kTextured = 1,
  kLit = 2,
  kShadows = 4,
  kFogLinear = 8,
  kFogExp = 16,
  kBlended = 32,
  kVertexLit = 64,
  kPixelFog = 128,  // with kVertexLit: the fog still per pixel
};
constexpr int kDirectionalShift = 8;  // (directional lights - 1) << 8
constexpr int kPointShift = 10;       // point lights << 10
int meshFeatureBits(int features, int directionalLights, int pointLights);

// Compiles and links `vs` and `fs` after `header` (version, precision and defines). False (logged)
// on a compile or link error.
bool linkProgram(GlProgram& program, const std::string& header, const char* vs, const char* fs);
// The defines of a mesh program's feature bits.
std::string meshDefines(int featureBits);

extern const char* const kMeshVs;
extern const char* const kMeshFs;
// A coarse screen-covering grid whose sky colours are worked out per vertex.
extern const char* const kSkyVs;
extern const char* const kSkyFs;
extern const char* const kDepthVs;
extern const char* const kDepthFs;
// One screen-covering triangle that scales the world target up to the window.
extern const char* const kUpscaleVs;
extern const char* const kUpscaleFs;

}  // namespace engine
