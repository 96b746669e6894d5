/*
 * Draws a whole frame from the engine's live cameras, lights, meshes, texts and particles with
 * OpenGL, at a resolution for the world that may differ from the window's. A frame gathers its
 * lights, draws the shadow map, then lets each world camera collect, sort and draw its items into
 * a target that is resolved and scaled up to the window, over which display cameras draw last.
 * State holds the GL objects, the item lists and the values that one step leaves for the next, so
 * the order in renderFrame matters. Compiled programs are shared through a table of feature bits,
 * which prepare fills ahead of the first frame. A current GL context is needed throughout,
 * including on destruction.
 */
#include "engine/render/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/render_poses.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/font_atlas.hpp"
#include "engine/render/frame_lights.hpp"
#include "engine/render/gl_mesh_cache.hpp"
#include "engine/render/gl_shaders.hpp"
#include "engine/render/gl_texture_cache.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/text_mesh.hpp"

namespace engine {
namespace {

// drawSky passes this grid to its shader and draws six vertices per cell, 24 * 16 * 6 = 2304,
// without any vertex buffer.
constexpr int kSkyCols = 24, kSkyRows = 16;
// The shaders always take two directional lights (the second black when there is none), so a
// flash that comes and goes needs no new program in the middle of a race.
constexpr int kDirectionalSlots = 2;

// Row c of the inverse is written as column c of the output, which does the transposing. With a
// scale of (2, 1, 1) a normal's x is halved, not doubled, so it stays perpendicular to the
// stretched surface.
void normalMatrix(const Mat4& model, float out[9]) {
  Mat4 inv = model.inverse();
  // Inverse transpose, upper 3x3, column-major.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

// The sign is what matters to drawItem: a mirroring scale such as (-1, 1, 1) gives -1, meaning
// that the triangles' winding is reversed on screen.
float det3(const Mat4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// Points with a*x + b*y + c*z + d >= 0 are on the inner side. With (a, b, c) of length one, that
// sum is the distance to the plane in world units.
struct Plane {
  float a, b, c, d;
};

// The six clip planes of a view-projection matrix (normals point inward).
void frustumPlanes(const Mat4& m, Plane out[6]) {
  // A clip coordinate is the dot product of one matrix row with the point, so the planes can be
  // read off the rows.
  auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is inside when -w <= x <= w, and likewise for y and z. The left side means x + w >= 0,
  // which is row 3 plus row 0; the right side is row 3 minus row 0, hence the sign s.
  auto make = [](Vec4 a, Vec4 b, float s) {
    Plane p{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    // Without this division the distances would not be comparable with the radius in
    // sphereVisible. A zero normal is left alone to avoid dividing by zero.
    if (len > 0) p = {p.a / len, p.b / len, p.c / len, p.d / len};
    return p;
  };
  out[0] = make(r3, r0, 1);
  out[1] = make(r3, r0, -1);
  out[2] = make(r3, r1, 1);
  out[3] = make(r3, r1, -1);
  out[4] = make(r3, r2, 1);
  out[5] = make(r3, r2, -1);
}

// Errs on the side of drawing: a sphere is rejected when it lies wholly behind one plane, so one
// just outside a corner of the frustum may pass. At a distance of -3, a radius of 2 is rejected
// and a radius of 4 is kept.
bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (planes[i].a * c.x + planes[i].b * c.y + planes[i].c * c.z + planes[i].d < -r) return false;
  return true;
}

// A lit surface wholly beyond the end of linear fog is drawn in the fog's colour, which the sky
// takes at the horizon: it can be left out.
bool beyondFog(Vec3 centre, float radius, Vec3 camPos) {
  // The nearest point of the sphere decides. With the fog ending at 300, a centre at 320 with
  // radius 10 is dropped (310), but with radius 30 it is kept (290).
  return RenderSettings::fogMode() == FogMode::Linear &&
         RenderSettings::drawnFogEnd() > RenderSettings::fogStart() &&
         (centre - camPos).length() - radius > RenderSettings::drawnFogEnd();
}

// Taking the largest axis makes a bounding sphere too big rather than too small under uneven
// scale, and the absolute value keeps mirrored objects from getting a negative radius: (1, -3, 2)
// gives 3.
float largestScale(const Transform& t) {
  Vec3 ls = t.lossyScale();
  return std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
}

// Half the diagonal of the bounds, scaled. A 2 x 2 x 1 box has a diagonal of 3, so its radius is
// 1.5, or 3 at scale 2. It holds around the transformed centre of the bounds, not around the
// object's origin.
float boundingRadius(const Mesh& m, const Transform& t) {
  return m.bounds().size().length() * 0.5f * largestScale(t);
}

// A lit surface wholly nearer than where linear fog starts is not fogged at all.
bool beforeFog(Vec3 centre, float radius, Vec3 camPos) {
  // Here the farthest point decides: with the fog starting at 50, a centre at 40 with radius 8
  // passes (48), with radius 12 it does not (52). A pass lets featureBits leave the fog out of the
  // program.
  return RenderSettings::fogMode() == FogMode::Linear &&
         (centre - camPos).length() + radius < RenderSettings::fogStart();
}

// Counts shader slots rather than lights: callers pass 0 or FrameLights::kMaxPointLights, so that
// lights coming and going switch between two programs and not many.
struct LightCounts {
  int points = 0;
};

// What a draw's program depends on besides its material.
struct DrawTraits {
  // Callers fill this struct by position, as {blended, shadows, flat, beforeFog}: reordering the
  // fields would change programs silently.
  bool blended = false, shadows = false;
  // The mesh's triangles are flat (each with one normal) and the draw is wholly before the fog.
  bool flat = false, beforeFog = false;
};

// Maps a draw to the key of its program. prepare and useProgram both go through here, so what is
// built ahead matches what is drawn later; a new condition must be fed the same way from both.
// Unlit materials return early, which leaves them without fog, shadows or lights.
int featureBits(const Material& m, DrawTraits d, FogMode fog, LightCounts lights) {
  int bits = (d.blended ? kBlended : 0) | (m.texture ? kTextured : 0);
  if (m.unlit) return bits;
  bits |= kLit;
  if (d.beforeFog) fog = FogMode::Off;
  // Directional lights on a flat triangle give every pixel the light of its corners: lit per
  // vertex, it looks the same for less. Not so for point lights, shadows, or the back faces that
  // blended surfaces show.
  const bool samePerVertex = d.flat && !d.blended && !d.shadows && lights.points == 0;
  // The first matching case wins, so kShadows never joins kVertexLit here. A flat mesh that
  // reaches into the fog is lit per vertex but asks for fog per pixel, since fog varies with
  // distance even where the light does not.
  if (RenderSettings::vertexLighting())
    bits |= kVertexLit;
  else if (samePerVertex)
    bits |= kVertexLit | (fog != FogMode::Off ? kPixelFog : 0);
  else if (d.shadows)
    bits |= kShadows;
  // The local fog value is used, which was turned off above for draws wholly before the fog: they
  // share the programs of a scene without fog.
  bits |= fog == FogMode::Linear ? kFogLinear : fog == FogMode::Exponential ? kFogExp : 0;
  return meshFeatureBits(bits, kDirectionalSlots, lights.points);
}

// One draw call's worth of work. The mesh is borrowed, so it must outlive the camera's drawing,
// while the material is copied and may be changed freely per item.
struct DrawItem {
  const Mesh* mesh = nullptr;
  Mat4 model;
  Material material;
  // Distance along the camera's forward direction, not straight-line distance; it affects order
  // and nothing else.
  float sortDepth = 0;
  // A run of the mesh's cells (gl_mesh_cache::clusters); no cells: the whole mesh.
  std::uint32_t firstCell = 0, cellCount = 0;
  bool flat = false, beforeFog = false;  // as in DrawTraits
};

// Display-layer cameras draw at the window's full resolution over the upscaled world.
bool isDisplayCamera(const Camera& c, bool first) {
  // The first camera counts as a world camera whatever its settings. Later ones qualify when they
  // are orthographic and leave the colours below them in place.
  return !first && c.orthographic &&
         (c.clearFlags == CameraClearFlags::Depth || c.clearFlags == CameraClearFlags::Nothing);
}

// GL_FALSE means no transposing: the matrix is handed over as already stored column by column.
void setMat4(GlProgram& p, const char* name, const Mat4& m) {
  glUniformMatrix4fv(p.loc(name), 1, GL_FALSE, m.m);
}
void setVec3(GlProgram& p, const char* name, Vec3 v) { glUniform3f(p.loc(name), v.x, v.y, v.z); }
void setRgb(GlProgram& p, const char* name, Color c) { glUniform3f(p.loc(name), c.r, c.g, c.b); }

}  // namespace

// Everything that lasts between frames or passes between the steps of one. Names of 0 mean that
// the GL object has not been made.
struct GlRenderer::State {
  bool es = false;
  std::string header;
  GlProgram sky, depth, upscale, upscaleSharp;
  // Mesh programs by feature bits, built on first use.
  std::map<int, GlProgram> meshPrograms;
  GlProgram* meshProgram(int features);
  // Has no attributes. A core profile refuses to draw without a vertex array bound, so the sky and
  // the upscale pass bind this one and let their shaders make the positions.
  GLuint skyVao = 0;
  // A single white texel, bound where a texture gives no usable GL name, so that the material's
  // own colour shows unchanged.
  GLuint whiteTex = 0;
  // Offscreen world target (the world at a render scale below 1), allocated at the largest size
  // the render scale allows and drawn into a corner of it, so dynamic resolution can change the
  // scale every frame without reallocating. Not at the window's size: every clear and every bin
  // of the rasteriser covers the whole target, drawn or not.
  GLuint worldFbo = 0, worldColor = 0, worldDepth = 0;
  // The size of the storage, not of the part drawn: upscaleWorld divides by it to get texture
  // coordinates.
  int worldAllocW = 0, worldAllocH = 0;
  // Multisampled target.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  // What the present storage was made for; multisampledTarget remakes it when one of the three
  // differs.
  int msW = 0, msH = 0, msSamples = 0;
  int maxSamples = 0;
  // Shadow map.
  GLuint shadowFbo = 0, shadowTex = 0;
  // In texels. With the 64 metre square of shadowPass, one texel covers 64 / 1024 = 0.0625 metres.
  int shadowSize = 1024;
  // Particle meshes rebuilt every frame.
  std::unordered_map<const ParticleSystem*, std::shared_ptr<Mesh>> particleMeshes;
  // Refilled by gather for each camera and kept as members so that their memory is reused.
  std::vector<DrawItem> opaque, transparent;
  // Raised once per camera and compared with programStamps, to tell whether a program already
  // holds this camera's uniforms. A program not yet in the map reads 0, which matches no camera,
  // since the stamp is raised before the first draw.
  int cameraStamp = 0;
  std::unordered_map<const GlProgram*, int> programStamps;

  // This frame.
  FrameLights lights;
  // Written by shadowPass and read by every mesh program set up afterwards; it means something
  // only while shadowsOn is true.
  Mat4 lightViewProj;
  bool shadowsOn = false;
  // Points at the renderer's counters during renderFrame and is null outside it, so methods that
  // count may run only within a frame.
  Stats* stats = nullptr;

  GLuint multisampledTarget(int w, int h, int samples);
  GLuint worldTarget(int allocW, int allocH);
  void shadowPass(Light* light, Camera* mainCam);
  void gather(const Camera& cam, const Mat4& vp, Vec3 camPos, Vec3 camFwd);
  void gatherCells(const DrawItem& whole, float scale, const Plane planes[6], Vec3 camPos,
                   Vec3 camFwd);
  void clearFor(const Camera& cam);
  bool useProgram(const Material& m, DrawTraits traits, const Mat4& vp, Vec3 camPos,
                  GlProgram*& cur);
  void drawItem(const DrawItem& it, bool blended, bool camShadows, const Mat4& vp, Vec3 camPos,
                GlProgram*& cur);
  void drawSky(const Mat4& vp, Vec3 camPos);
  void drawCamera(const Camera& cam, bool display, int viewW, int viewH);
  void clearDisplayDepth(const Mat4& vp, int viewW, int viewH);
  void upscaleWorld(int width, int height, int worldW, int worldH);
};

// Returned pointers stay valid as more programs are added, because std::map does not move its
// elements; programStamps and the current program rely on that. A null result means the draw must
// be skipped.
GlProgram* GlRenderer::State::meshProgram(int features) {
  auto it = meshPrograms.find(features);
  if (it != meshPrograms.end()) return it->second.id ? &it->second : nullptr;
  GlProgram& p = meshPrograms[features];
  // The header goes first because GLSL wants the version line before any other code, including the
  // defines.
  if (!linkProgram(p, header + meshDefines(features), kMeshVs, kMeshFs)) {
    // The failed entry stays in the map with id 0, so a broken program is not compiled again for
    // every draw.
    p.id = 0;
    return nullptr;
  }
  return &p;
}

GlRenderer::GlRenderer() : s_(std::make_unique<State>()) {}

// Also runs when create gives up halfway, with many names still 0; the tests skip those.
GlRenderer::~GlRenderer() {
  if (!s_) return;
  GlTextureCache::shutdown();
  if (s_->whiteTex) glDeleteTextures(1, &s_->whiteTex);
  if (s_->msFbo) glDeleteFramebuffers(1, &s_->msFbo);
  if (s_->msColor) glDeleteRenderbuffers(1, &s_->msColor);
  if (s_->msDepth) glDeleteRenderbuffers(1, &s_->msDepth);
  if (s_->worldFbo) glDeleteFramebuffers(1, &s_->worldFbo);
  if (s_->worldColor) glDeleteTextures(1, &s_->worldColor);
  if (s_->worldDepth) glDeleteRenderbuffers(1, &s_->worldDepth);
  if (s_->shadowFbo) glDeleteFramebuffers(1, &s_->shadowFbo);
  if (s_->shadowTex) glDeleteTextures(1, &s_->shadowTex);
  if (s_->skyVao) glDeleteVertexArrays(1, &s_->skyVao);
  // Entries that failed to link have id 0, which glDeleteProgram ignores.
  for (auto& [bits, p] : s_->meshPrograms) glDeleteProgram(p.id);
  for (GlProgram* p : {&s_->sky, &s_->depth, &s_->upscale, &s_->upscaleSharp})
    if (p->id) glDeleteProgram(p->id);
}

const char* GlRenderer::glslVersionLine() const {
  return s_->es ? "#version 300 es" : "#version 330 core";
}

std::unique_ptr<GlRenderer> GlRenderer::create(bool es) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  auto& s = *r->s_;
  s.es = es;
  // glslVersionLine reads es, so it must be set before this. Desktop GLSL accepts the precision
  // lines too, which lets both platforms share the shader sources.
  s.header = std::string(r->glslVersionLine()) + "\nprecision highp float;\nprecision highp int;\n";
  // The plainest unlit program and a textured lit one with both directional slots are built here
  // as a test of the mesh shader. If one of these fails, the caller gets null; other combinations
  // are built on demand and may fail one by one.
  if (!s.meshProgram(0) || !s.meshProgram(meshFeatureBits(kLit | kTextured, 2, 0)) ||
      !linkProgram(s.sky, s.header, kSkyVs, kSkyFs) ||
      !linkProgram(s.depth, s.header, kDepthVs, kDepthFs) ||
      !linkProgram(s.upscale, s.header, kUpscaleVs, kUpscaleFs) ||
      !linkProgram(s.upscaleSharp, s.header + "#define SHARPEN\n", kUpscaleVs, kUpscaleFs))
    return nullptr;
  glGenVertexArrays(1, &s.skyVao);
  glGenTextures(1, &s.whiteTex);
  glBindTexture(GL_TEXTURE_2D, s.whiteTex);
  const unsigned char white[4] = {255, 255, 255, 255};
  // One texel is already a complete mipmap chain, so this texture works with GL's default filter
  // and needs no parameters.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  GlTextureCache::init();
  glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);

  // Shadow map: a depth texture compared in the shader.
  glGenTextures(1, &s.shadowTex);
  glBindTexture(GL_TEXTURE_2D, s.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s.shadowSize, s.shadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Together with the comparison mode below, linear filtering typically blends the results of
  // neighbouring comparisons, not the depths, which softens shadow edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes a lookup return whether the reference depth is at or before the stored one, that is,
  // whether the point is lit. The shader has to use a shadow sampler for it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &s.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowTex, 0);
  // There is no colour attachment, so drawing and reading colour are both switched off; some
  // desktop drivers call the framebuffer incomplete otherwise.
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::warning("Shadow map framebuffer incomplete: shadows are off");
    glDeleteFramebuffers(1, &s.shadowFbo);
    // A zero here is the sign by which prepare and shadowPass know that there are no shadows. The
    // texture is kept, since drawCamera binds it either way.
    s.shadowFbo = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  log::info(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
            ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return r;
}

// Uploads meshes and builds programs and textures ahead of time, so that the first frames do not
// stall on them. Anything missed is still made on first use, as the frame goes through the same
// caches.
void GlRenderer::prepare() {
  auto& s = *s_;
  FogMode fog = RenderSettings::fogMode();
  Light* light = Light::main();
  bool shadows = RenderSettings::shadows() && light && light->shadows && s.shadowFbo;
  bool points = false;
  // Looks for any point light at all, while a frame uses those FrameLights picked. Hence both the
  // program with point lights and the one without are built below.
  for (Light* l : Light::allLights()) points = points || l->type == LightType::Point;
  for (MeshRenderer* r : MeshRenderer::allRenderers()) {
    if (!r->mesh() || r->materials.empty()) continue;
    const Material& m = r->materials[0];
    gl_mesh_cache::upload(*r->mesh());
    // Must follow the upload, which is what the answer is about.
    const bool flat = gl_mesh_cache::flatNormals(*r->mesh());
    // Covers what may change while playing: point lights present or not, and the mesh before the
    // fog or not. With shadows that makes up to eight keys per renderer; keys that coincide are
    // simply found again in the table.
    for (int p : {0, points ? FrameLights::kMaxPointLights : 0})
      for (bool near : {false, true}) {
        s.meshProgram(featureBits(m, {m.transparent, false, flat, near}, fog, {p}));
        // Shadows make no difference to the key of an unlit material, so those are skipped.
        if (shadows && !m.unlit)
          s.meshProgram(featureBits(m, {m.transparent, true, flat, near}, fog, {p}));
      }
    if (m.texture) GlTextureCache::get(m.texture);
  }
  Material text;
  text.unlit = true;
  // Without an atlas the text is untextured, here as in gather, so the keys still agree.
  text.texture = FontAtlas::get() ? FontAtlas::get()->texture() : nullptr;
  if (!TextMesh::allTexts().empty()) {
    s.meshProgram(featureBits(text, {true}, fog, {}));
    GlTextureCache::get(text.texture);
  }
  Material particle;
  particle.unlit = true;
  if (!ParticleSystem::allSystems().empty()) s.meshProgram(featureBits(particle, {true}, fog, {}));
  // An element buffer binding belongs to the bound vertex array, so none is left bound for later
  // code to alter by accident.
  glBindVertexArray(0);
}

// Gives the multisampled framebuffer at this size, remaking its storage only on a change. It binds
// the framebuffer just when remaking it, so the caller has to bind the result itself.
GLuint GlRenderer::State::multisampledTarget(int w, int h, int samples) {
  if (msFbo && msW == w && msH == h && msSamples == samples) return msFbo;
  if (!msFbo) {
    glGenFramebuffers(1, &msFbo);
    glGenRenderbuffers(1, &msColor);
    glGenRenderbuffers(1, &msDepth);
  }
  // New storage replaces the old under the same name, so a resize needs no deletion.
  glBindRenderbuffer(GL_RENDERBUFFER, msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
  msW = w;
  msH = h;
  msSamples = samples;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::warning("Multisampled framebuffer incomplete: anti-aliasing is off");
    // Without this setting renderFrame would ask again next frame; with it the sample count
    // becomes 0 and this method is no longer called. The 0 returned makes the present frame draw
    // straight to its other target.
    RenderSettings::setAntiAliasing(0);
    return 0;
  }
  return msFbo;
}

// Colour is a texture because upscaleWorld samples it, while depth is only tested against and can
// be a renderbuffer. Like multisampledTarget, it leaves the binding unchanged when the size still
// fits.
GLuint GlRenderer::State::worldTarget(int allocW, int allocH) {
  if (worldFbo && worldAllocW == allocW && worldAllocH == allocH) return worldFbo;
  if (!worldFbo) {
    glGenFramebuffers(1, &worldFbo);
    glGenTextures(1, &worldColor);
    glGenRenderbuffers(1, &worldDepth);
  }
  glBindTexture(GL_TEXTURE_2D, worldColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, allocW, allocH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, worldDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, allocW, allocH);
  glBindFramebuffer(GL_FRAMEBUFFER, worldFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, worldColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, worldDepth);
  worldAllocW = allocW;
  worldAllocH = allocH;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::warning("World framebuffer incomplete: the world is drawn at full resolution");
    return 0;
  }
  return worldFbo;
}

// Draws the casters' depth as seen from the main light and leaves lightViewProj and shadowsOn for
// the cameras. It changes the framebuffer, viewport and culling, so it runs before the world
// target is bound.
void GlRenderer::State::shadowPass(Light* light, Camera* mainCam) {
  shadowsOn = false;
  // Vertex lighting is among the reasons to stop because featureBits then never asks for shadows,
  // and the map would go unread.
  if (!RenderSettings::shadows() || !light || !light->shadows || !shadowFbo || !mainCam ||
      RenderSettings::vertexLighting())
    return;
  // Filled by FrameLights::gather, which renderFrame must therefore call first.
  Vec3 lightDir = lights.directional[0].direction;
  // Moved ahead of the camera, where shadows are seen. With a light overhead and the square in
  // line with the view, 18 +- 32 reaches from 14 metres behind the camera to 50 in front.
  Vec3 focus = mainCam->transform().position() + mainCam->transform().forward() * 18.0f;
  float range = 32;  // half the side of the shadowed square, metres
  // The light's eye sits 150 metres back from the focus. With planes at 1 and 300, casters from
  // 149 metres before the focus to 150 beyond it fit in.
  Mat4 view = Mat4::view(focus - lightDir * 150.0f, Quat::lookRotation(lightDir));
  lightViewProj = Mat4::orthographic(range, 1, 1, 300) * view;
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both sides of a surface are drawn, so open, one-sided meshes cast shadows from whichever side
  // the light comes.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths slightly away from the light, more on steep surfaces, so that a lit
  // surface does not shadow itself through rounding.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth.id);
  setMat4(depth, "uViewProj", lightViewProj);
  Plane planes[6];
  frustumPlanes(lightViewProj, planes);
  for (MeshRenderer* r : MeshRenderer::allRenderers()) {
    const Mesh* m = r->mesh().get();
    if (!m || m->indices.empty() || !r->castShadows || r->materials.empty() ||
        r->materials[0].transparent || r->materials[0].unlit)
      continue;
    Mat4 model = RenderPoses::worldMatrix(r->transform());
    // Tested against the light's box and not the camera's view, since an object out of sight can
    // still throw a shadow into it.
    if (!sphereVisible(planes, model.transformPoint(m->bounds().center()),
                       boundingRadius(*m, r->transform())))
      continue;
    gl_mesh_cache::upload(*m);
    setMat4(depth, "uModel", model);
    gl_mesh_cache::draw(*m);
  }
  // Left on, the offset would shift the depths of the cameras' own meshes as well. Culling is set
  // again by drawCamera.
  glDisable(GL_POLYGON_OFFSET_FILL);
  shadowsOn = true;
}

// The visible cells of a big opaque mesh, a run of neighbouring ones to a draw.
void GlRenderer::State::gatherCells(const DrawItem& whole, float scale, const Plane planes[6],
                                    Vec3 camPos, Vec3 camFwd) {
  // Valid because gather uploaded the mesh just before.
  const auto& cells = gl_mesh_cache::clusters(*whole.mesh);
  // Copies the model, material and flat flag of the whole mesh; only the cell range, depth and fog
  // flag differ per run.
  DrawItem run = whole;
  run.cellCount = 0;
  // Ends the current run, if there is one. If cell 3 of cells 0 to 5 is out of view, cells 0 to 2
  // become one draw and cells 4 and 5 another.
  auto flush = [&] {
    if (run.cellCount > 0) opaque.push_back(run);
    run.cellCount = 0;
  };
  for (std::uint32_t i = 0; i < cells.size(); ++i) {
    const Vec3 centre = whole.model.transformPoint(cells[i].bounds.center());
    // The small margin keeps rounding from dropping a cell that just touches the edge of the view.
    const float radius = cells[i].bounds.size().length() * 0.5f * scale + 0.01f;
    if (!sphereVisible(planes, centre, radius) ||
        (!whole.material.unlit && beyondFog(centre, radius, camPos))) {
      ++stats->culled;
      flush();
      continue;
    }
    const float ahead = dot(centre - camPos, camFwd);
    const bool near = !whole.material.unlit && beforeFog(centre, radius, camPos);
    if (run.cellCount > 0 && run.beforeFog != near) flush();  // a run draws with one program
    if (run.cellCount == 0) {
      run.firstCell = i;
      run.sortDepth = ahead;
      run.beforeFog = near;
    }
    // A run is as near as its nearest cell, which suits the near-to-far order of opaque items.
    run.sortDepth = std::min(run.sortDepth, ahead);
    ++run.cellCount;
  }
  // The last run has no hidden cell after it to end it.
  flush();
}

// The camera's visible meshes, texts and particles, opaque near to far and transparent far to
// near.
void GlRenderer::State::gather(const Camera& cam, const Mat4& vp, Vec3 camPos, Vec3 camFwd) {
  Plane planes[6];
  frustumPlanes(vp, planes);
  opaque.clear();
  transparent.clear();
  // A camera sees an object when the bit of the object's layer is set in its mask.
  auto inMask = [&](const Component* c) {
    return (cam.cullingMask & Layers::bit(c->gameObject().layer())) != 0;
  };
  auto visible = [&](const Mesh& m, const Mat4& model, const Transform& t) {
    if (sphereVisible(planes, model.transformPoint(m.bounds().center()),
                      boundingRadius(m, t) + 0.01f))
      return true;
    ++stats->culled;
    return false;
  };
  for (MeshRenderer* r : MeshRenderer::allRenderers()) {
    const Mesh* m = r->mesh().get();
    if (!m || m->indices.empty() || !inMask(r) || r->materials.empty()) continue;
    DrawItem item{m, RenderPoses::worldMatrix(r->transform()), r->materials[0], 0};
    // Tested before the upload, so that meshes nobody has looked at take no GPU memory or time
    // here.
    if (!visible(*m, item.model, r->transform())) continue;
    // Has to come before flatNormals and clusters, which answer for uploaded meshes.
    gl_mesh_cache::upload(*m);
    item.flat = gl_mesh_cache::flatNormals(*m);
    item.beforeFog = beforeFog(item.model.transformPoint(m->bounds().center()),
                               boundingRadius(*m, r->transform()), camPos);
    if (!item.material.transparent) {
      if (!item.material.unlit && beyondFog(item.model.transformPoint(m->bounds().center()),
                                            boundingRadius(*m, r->transform()), camPos)) {
        ++stats->culled;
        continue;
      }
      // Cells are used for opaque meshes alone: gatherCells adds to the opaque list, and a blended
      // mesh is sorted as one piece.
      if (!gl_mesh_cache::clusters(*m).empty()) {
        gatherCells(item, largestScale(r->transform()), planes, camPos, camFwd);
        continue;
      }
    }
    // The threshold below is just over one step of an 8-bit channel, 1 / 255 = 0.0039.
    if (item.material.transparent) {
      // A fully transparent surface draws nothing: skip its fragments altogether.
      if (item.material.color.a <= 0.004f) continue;
      // Blended surfaces are judged by the middle of their bounds, as their order shows in the
      // picture. Opaque ones use the object's origin, which is good enough because the depth test
      // settles what is in front.
      item.sortDepth = dot(item.model.transformPoint(m->bounds().center()) - camPos, camFwd);
      transparent.push_back(item);
    } else {
      item.sortDepth =
          dot(Vec3{item.model.at(0, 3), item.model.at(1, 3), item.model.at(2, 3)} - camPos, camFwd);
      opaque.push_back(item);
    }
  }
  for (TextMesh* t : TextMesh::allTexts()) {
    if (!inMask(t)) continue;
    const Mesh& m = t->mesh();
    if (m.indices.empty()) continue;
    Material mat;
    mat.texture = FontAtlas::get() ? FontAtlas::get()->texture() : nullptr;
    mat.transparent = true;
    mat.unlit = true;
    DrawItem item{&m, RenderPoses::worldMatrix(t->transform()), mat, 0};
    if (!visible(m, item.model, t->transform())) continue;
    item.sortDepth = dot(t->transform().position() - camPos, camFwd);
    transparent.push_back(item);
  }
  for (ParticleSystem* p : ParticleSystem::allSystems()) {
    if (!inMask(p) || p->particles().empty() || cam.orthographic) continue;
    // One mesh per system serves all cameras: it is rebuilt to face the camera at hand and drawn
    // before the next camera gathers.
    auto& pm = particleMeshes[p];
    if (!pm) pm = std::make_shared<Mesh>();
    pm->vertices.clear();
    pm->indices.clear();
    Vec3 right = cam.transform().right(), up = cam.transform().up();
    bool rain = p->kind == ParticleSystem::Kind::Rain;
    // A drop is stretched by its speed but stays at least four times as long as wide: speed 20 and
    // width 0.02 give 0.7 rather than 0.08.
    float w = p->particleSize, h = rain ? std::max(p->speed * 0.035f, w * 4) : p->particleSize;
    Vec3 fallDir = rain ? (p->wind + Vec3{0, -p->speed, 0}).normalized() : up;
    for (const auto& q : p->particles()) {
      // Rain streaks keep their falling direction and turn only around it to show the camera their
      // width. Other particles use the camera's own right and up, so they face it fully.
      Vec3 side =
          rain ? cross(fallDir, q.position - camPos).normalized() * (w * 0.5f) : right * (w * 0.5f);
      Vec3 along = rain ? fallDir * (h * 0.5f) : up * (h * 0.5f);
      // The index of this particle's first corner. The second particle starts at 4 and adds the
      // triangles 4, 5, 6 and 4, 6, 7.
      auto base = std::uint32_t(pm->vertices.size());
      Vec3 n = (camPos - q.position).normalized();
      pm->vertices.push_back({q.position - side - along, n, {0, 0}, p->color});
      pm->vertices.push_back({q.position + side - along, n, {1, 0}, p->color});
      pm->vertices.push_back({q.position + side + along, n, {1, 1}, p->color});
      pm->vertices.push_back({q.position - side + along, n, {0, 1}, p->color});
      pm->indices.insert(pm->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // Marks a new revision; without it the cache would go on drawing the particles of an earlier
    // build.
    pm->changed();
    Material mat;
    mat.transparent = true;
    mat.unlit = true;
    // The corners are already in world space, hence the identity matrix. The huge depth puts
    // particles before the other transparent items, which are then blended over them.
    transparent.push_back({pm.get(), Mat4::identity(), mat, 1e9f});
  }
  // Near opaque meshes first, so hidden fragments fail the depth test early.
  std::stable_sort(opaque.begin(), opaque.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.sortDepth < b.sortDepth; });
  // Items of equal depth keep the order in which they were gathered, meshes before texts. Display
  // layers, drawn without a depth test, depend on that.
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.sortDepth > b.sortDepth; });
}

void GlRenderer::State::clearFor(const Camera& cam) {
  switch (cam.clearFlags) {
    case CameraClearFlags::SolidColor:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b, 1);
      // glClear leaves depth untouched while depth writes are off, so they are turned on first.
      glDepthMask(GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Skybox:  // the sky is drawn after the opaque meshes
    case CameraClearFlags::Depth:
      glDepthMask(GL_TRUE);
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClearFlags::Nothing: break;
  }
}

// Picks the program for a material and, the first time in this camera, sets its view and light
// uniforms.
bool GlRenderer::State::useProgram(const Material& m, DrawTraits traits, const Mat4& vp,
                                   Vec3 camPos, GlProgram*& cur) {
  // Even a single point light takes the program with all the slots; the spare ones are filled with
  // black below.
  LightCounts counts{lights.points.empty() ? 0 : FrameLights::kMaxPointLights};
  GlProgram* p = meshProgram(featureBits(m, traits, RenderSettings::fogMode(), counts));
  if (!p) return false;
  if (p != cur) glUseProgram(p->id);
  cur = p;
  // Uniforms stay with their program when another is bound, so they are sent once per camera,
  // however often the draws switch back and forth.
  if (programStamps[p] == cameraStamp) return true;
  programStamps[p] = cameraStamp;
  setMat4(*p, "uViewProj", vp);
  setMat4(*p, "uLightViewProj", lightViewProj);
  float dirs[3 * kDirectionalSlots] = {}, dirColors[3 * kDirectionalSlots] = {};
  for (int i = 0; i < kDirectionalSlots; ++i) {
    // The spare slot still gets a direction of length one, so the shader computes with sound
    // numbers, and its black colour adds nothing.
    const FrameLights::Directional d = i < int(lights.directional.size())
                                           ? lights.directional[std::size_t(i)]
                                           : FrameLights::Directional{{0, -1, 0}, {}};
    Vec3 v[2] = {d.direction, d.color};
    for (int k = 0; k < 2; ++k) {
      float* out = (k == 0 ? dirs : dirColors) + 3 * i;
      out[0] = v[k].x, out[1] = v[k].y, out[2] = v[k].z;
    }
  }
  glUniform3fv(p->loc("uDirDir"), kDirectionalSlots, dirs);
  glUniform3fv(p->loc("uDirColor"), kDirectionalSlots, dirColors);
  if (counts.points > 0) {
    float pos[4 * FrameLights::kMaxPointLights] = {}, col[3 * FrameLights::kMaxPointLights] = {};
    for (std::size_t i = 0; i < std::size_t(FrameLights::kMaxPointLights); ++i) {
      pos[4 * i + 3] = 1;  // unused slots: black, reaching one metre
      if (i >= lights.points.size()) continue;
      const auto& l = lights.points[i];
      pos[4 * i] = l.position.x, pos[4 * i + 1] = l.position.y, pos[4 * i + 2] = l.position.z;
      // The shader gets the inverse of the range: a range of 20 is sent as 0.05.
      pos[4 * i + 3] = 1 / l.range;
      col[3 * i] = l.color.x, col[3 * i + 1] = l.color.y, col[3 * i + 2] = l.color.z;
    }
    glUniform4fv(p->loc("uPointPos"), FrameLights::kMaxPointLights, pos);
    glUniform3fv(p->loc("uPointColor"), FrameLights::kMaxPointLights, col);
  }
  setRgb(*p, "uAmbient", lights.ambient);
  setVec3(*p, "uCamPos", camPos);
  setRgb(*p, "uFogColor", RenderSettings::fogColor());
  glUniform3f(p->loc("uFogParams"), RenderSettings::fogStart(), RenderSettings::drawnFogEnd(),
              RenderSettings::drawnFogDensity());
  // These unit numbers must match drawItem, which binds the material's texture to unit 0, and
  // drawCamera, which binds the shadow map to unit 1.
  glUniform1i(p->loc("uTex"), 0);
  glUniform1i(p->loc("uShadowMap"), 1);
  return true;
}

// Draws one item, relying on the blending, culling and depth state that drawCamera has set for its
// list. When no program can be had, the item is skipped and not counted.
void GlRenderer::State::drawItem(const DrawItem& it, bool blended, bool camShadows, const Mat4& vp,
                                 Vec3 camPos, GlProgram*& cur) {
  if (!useProgram(it.material, {blended, camShadows, it.flat, it.beforeFog}, vp, camPos, cur))
    return;
  // Meshes were uploaded by gather, but texts and particles get their upload here.
  gl_mesh_cache::upload(*it.mesh);
  setMat4(*cur, "uModel", it.model);
  float nm[9];
  normalMatrix(it.model, nm);
  glUniformMatrix3fv(cur->loc("uNormalMat"), 1, GL_FALSE, nm);
  const Material& m = it.material;
  glUniform4f(cur->loc("uColor"), m.color.r, m.color.g, m.color.b, m.color.a);
  glUniform2f(cur->loc("uTiling"), m.tiling.x, m.tiling.y);
  // With no texture the program is one that lacks kTextured, so what stays bound does not matter.
  if (m.texture) {
    glActiveTexture(GL_TEXTURE0);
    GLuint id = GlTextureCache::get(m.texture);
    glBindTexture(GL_TEXTURE_2D, id ? id : whiteTex);  // undecodable: white
  }
  // A mirrored model turns its triangles' winding around; without the switch, culling would remove
  // its front and show its inside.
  glFrontFace(det3(it.model) < 0 ? GL_CW : GL_CCW);
  ++stats->drawCalls;
  if (it.cellCount == 0) {
    gl_mesh_cache::draw(*it.mesh);
    stats->triangles += it.mesh->triangleCount();
    return;
  }
  gl_mesh_cache::draw(*it.mesh, it.firstCell, it.cellCount);
  // Counts just the cells drawn, three indices to a triangle, and not the whole mesh.
  const auto& cells = gl_mesh_cache::clusters(*it.mesh);
  for (std::uint32_t i = it.firstCell; i < it.firstCell + it.cellCount; ++i)
    stats->triangles += int(cells[i].indexCount / 3);
}

void GlRenderer::State::drawSky(const Mat4& vp, Vec3 camPos) {
  glDisable(GL_CULL_FACE);
  // The sky must not write depth, or it could hide the transparent items that follow.
  glDepthMask(GL_FALSE);
  glUseProgram(sky.id);
  // The inverse lets the shader turn positions on screen back into directions from the camera.
  setMat4(sky, "uInvViewProj", vp.inverse());
  setVec3(sky, "uCamPos", camPos);
  Skybox defaults;
  const Skybox* current = Skybox::current();
  const Skybox& k = current ? *current : defaults;
  setRgb(sky, "uTop", k.topColor);
  setRgb(sky, "uHorizon",
         RenderSettings::fogMode() != FogMode::Off ? RenderSettings::fogColor() : k.horizonColor);
  setRgb(sky, "uGround", k.groundColor);
  setVec3(sky, "uBoost", lights.skyBoost);
  glUniform2i(sky.loc("uGrid"), kSkyCols, kSkyRows);
  glBindVertexArray(skyVao);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCols * kSkyRows * 6);
  ++stats->drawCalls;
  glDepthMask(GL_TRUE);
}

// A display camera's opaque meshes need depth among themselves, not against the world: depth is
// cleared only inside the rectangle they cover on screen.
void GlRenderer::State::clearDisplayDepth(const Mat4& vp, int viewW, int viewH) {
  // Starts as an inside-out rectangle in the -1 to 1 range of the screen, which the first corner
  // below begins to open up.
  float x0 = 1, y0 = 1, x1 = -1, y1 = -1;
  for (const DrawItem& it : opaque) {
    const Bounds b = it.mesh->bounds();
    const Mat4 mvp = vp * it.model;
    // The three bits of the number pick the minimum or maximum per axis: corner 5 is binary 101,
    // so maximum x, minimum y and maximum z.
    for (int corner = 0; corner < 8; ++corner) {
      Vec3 local{corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y,
                 corner & 4 ? b.max.z : b.min.z};
      Vec4 clip = mvp.transform(Vec4{local.x, local.y, local.z, 1});
      float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
      x0 = std::min(x0, clip.x / w), x1 = std::max(x1, clip.x / w);
      y0 = std::min(y0, clip.y / w), y1 = std::max(y1, clip.y / w);
    }
  }
  auto px = [](float ndc, int size) {
    return std::clamp(int(std::floor((ndc * 0.5f + 0.5f) * float(size))), 0, size);
  };
  // The added one makes the upper edges exclusive, so that a partly covered last pixel is cleared
  // too. In a view 800 wide, 0 maps to pixel 400 and 1 to 800.
  int ax = px(x0, viewW), bx = px(x1, viewW) + 1, ay = px(y0, viewH), by = px(y1, viewH) + 1;
  if (bx <= ax || by <= ay) return;
  // A clear is limited by the scissor rectangle but not by the viewport. The test is turned off
  // again afterwards, or later clears and draws would be cut to this rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(ax, ay, std::min(bx, viewW) - ax, std::min(by, viewH) - ay);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::State::drawCamera(const Camera& cam, bool display, int viewW, int viewH) {
  Mat4 vp = cam.projectionMatrix() * cam.viewMatrix();
  Vec3 camPos = cam.transform().position();
  // Comes before the clears because clearDisplayDepth needs the list of opaque items.
  gather(cam, vp, camPos, cam.transform().forward());
  if (!display)
    clearFor(cam);
  else if (cam.clearFlags == CameraClearFlags::Depth && !opaque.empty())
    clearDisplayDepth(vp, viewW, viewH);

  bool camShadows = shadowsOn && !cam.orthographic;
  // Makes every program's uniforms count as out of date, since the view differs from the last
  // camera's.
  ++cameraStamp;
  GlProgram* cur = nullptr;
  // The shadow map stays on unit 1 for the whole camera. Unit 0 is made active again for the
  // material textures.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, whiteTex);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (const auto& it : opaque) drawItem(it, false, camShadows, vp, camPos, cur);
  if (cam.clearFlags == CameraClearFlags::Skybox && !display) {
    drawSky(vp, camPos);
    // drawSky has bound its own program. If cur were kept, a transparent item with the same
    // program as the last mesh would skip glUseProgram and be drawn with the sky's.
    cur = nullptr;
  }
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1 gives
  // 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Transparent items are hidden by opaque ones but do not hide each other, and with culling off
  // both of their sides show.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Display-layer surfaces are flat and drawn in order; the world's depth does not apply to them.
  if (display) glDisable(GL_DEPTH_TEST);
  for (const auto& it : transparent) drawItem(it, true, camShadows, vp, camPos, cur);
  // Puts back the state that the next camera's clears and draws expect.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlRenderer::State::upscaleWorld(int width, int height, int worldW, int worldH) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  // Bilinear; below 0.9 of the window it also sharpens a little, except on a software rasteriser,
  // where the two extra taps cost more than the lower scale saves.
  float scale = float(worldW) / float(width);
  // Dividing by the width alone is enough, as both sides are scaled by the same factor.
  GlProgram& p = scale < 0.9f && !RenderSettings::softwareRenderer() ? upscaleSharp : upscale;
  glUseProgram(p.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, worldColor);
  glUniform1i(p.loc("uSrc"), 0);
  float aw = float(worldAllocW), ah = float(worldAllocH);
  // Only a corner of the texture holds the picture: 960 drawn pixels in a texture 1440 wide use
  // the coordinates from 0 to 0.667.
  glUniform2f(p.loc("uUvScale"), float(worldW) / aw, float(worldH) / ah);
  // Stops half a texel short of the drawn edge, since bilinear filtering would otherwise mix in
  // texels beyond it that this frame did not draw.
  glUniform2f(p.loc("uUvMax"), (float(worldW) - 0.5f) / aw, (float(worldH) - 0.5f) / ah);
  glUniform2f(p.loc("uTexel"), 1 / aw, 1 / ah);
  // Grows as the scale falls: 0.7 gives 0.18, and the cap of 0.35 is reached at a scale of about
  // 0.42.
  glUniform1f(p.loc("uSharpen"), std::clamp((1 - scale) * 0.6f, 0.0f, 0.35f));
  glBindVertexArray(skyVao);
  // One triangle, its corners made by the vertex shader.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats->drawCalls;
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void GlRenderer::renderFrame(int width, int height, float worldScale) {
  auto& s = *s_;
  stats_ = {};
  s.stats = &stats_;
  // Comes before any upload or draw of this frame.
  gl_mesh_cache::freeDeadMeshes();
  width = std::max(1, width);
  height = std::max(1, height);
  // Has to precede the clamp, which lets a NaN through because comparisons with it are false.
  if (!std::isfinite(worldScale)) worldScale = 1;
  worldScale = std::clamp(worldScale, 1.0f / 32.0f, 1.0f);
  // Rounded to whole pixels and never 0: a window 1920 wide at 0.7 gives 1344.
  int worldW = std::max(1, int(std::lround(float(width) * worldScale)));
  int worldH = std::max(1, int(std::lround(float(height) * worldScale)));

  auto cameras = Camera::allCameras();
  Camera* mainCam = Camera::main();
  Light* light = Light::main();
  Vec3 viewer = mainCam ? mainCam->transform().position() : Vec3{};
  // Both the shadow pass and the cameras read these lights, so they are gathered first.
  s.lights = FrameLights::gather(Light::allLights(), light, viewer, RenderSettings::ambientLight());
  s.shadowPass(light, mainCam);

  // Where the world goes: the window itself, an offscreen target that is scaled up afterwards, or
  // a multisampled target resolved into either.
  bool scaled = worldW < width || worldH < height;
  // Room for any scale dynamic resolution may pick, up to the render scale.
  auto room = [&](int size, int drawn) {
    // At a render scale of 0.75, a window 1920 wide gets 1440 texels even when 960 are drawn now.
    // The lower bound makes sure that the drawn part fits if it is larger than the render scale
    // allows.
    return std::clamp(int(std::ceil(float(size) * RenderSettings::renderScale())), drawn, size);
  };
  GLuint offscreen = scaled ? s.worldTarget(room(width, worldW), room(height, worldH)) : 0;
  // Without an offscreen target the world is drawn at the window's own size, and the upscale is
  // skipped.
  if (!offscreen) scaled = false, worldW = width, worldH = height;
  int samples = std::min(RenderSettings::antiAliasing(), s.maxSamples);
  GLuint ms = samples > 0 ? s.multisampledTarget(worldW, worldH, samples) : 0;
  // Drawing goes to the multisampled target if there is one, otherwise to the offscreen one; 0 is
  // the window.
  GLuint target = ms ? ms : offscreen;
  stats_.worldWidth = worldW;
  stats_.worldHeight = worldH;

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, worldW, worldH);
  glDepthMask(GL_TRUE);
  // A first camera with a sky or a colour covers every pixel itself; otherwise start from black.
  if (cameras.empty() || (cameras.front()->clearFlags != CameraClearFlags::Skybox &&
                          cameras.front()->clearFlags != CameraClearFlags::SolidColor)) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // Display cameras wait until the world has been scaled up, or they would be blurred with it and
  // then drawn over.
  std::vector<const Camera*> display;
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    if (isDisplayCamera(*cameras[i], i == 0))
      display.push_back(cameras[i]);
    else
      s.drawCamera(*cameras[i], false, worldW, worldH);
  }
  // drawItem leaves the winding of its last item, which may have been a mirrored one.
  glFrontFace(GL_CCW);

  if (ms) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, ms);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, offscreen);
    // Merges the samples of each pixel. GL ES wants equal rectangles when resolving, so scaling
    // stays a separate step. Depth is not carried over, as the display cameras do not test against
    // the world.
    glBlitFramebuffer(0, 0, worldW, worldH, 0, 0, worldW, worldH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (scaled) s.upscaleWorld(width, height, worldW, worldH);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  for (const Camera* cam : display) s.drawCamera(*cam, true, width, height);
  glFrontFace(GL_CCW);

  // Forget particle meshes of systems that are gone.
  const auto& systems = ParticleSystem::allSystems();
  // The keys are plain pointers: an entry left behind could be taken for that of a new system at
  // the same address. They are compared but not followed, so a system already gone does no harm
  // here.
  for (auto it = s.particleMeshes.begin(); it != s.particleMeshes.end();)
    it = std::find(systems.begin(), systems.end(), it->first) == systems.end()
             ? s.particleMeshes.erase(it)
             : std::next(it);
  glBindVertexArray(0);
  glUseProgram(0);
  // The counters remain in stats_ for the caller; only the link used while drawing is cut.
  s.stats = nullptr;
}

}  // namespace engine
