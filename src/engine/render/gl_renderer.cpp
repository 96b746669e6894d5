#include "engine/render/gl_renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/font_atlas.hpp"
#include "engine/render/gl_texture_cache.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/render_settings.hpp"
#include "engine/render/text_mesh.hpp"

namespace engine {
namespace {

// GL names of meshes that went away; freed on the render thread at the next frame. Never freed
// themselves: shared meshes may die during static destruction at exit.
std::vector<GLuint>& pendingBuffers() {
  static auto* v = new std::vector<GLuint>();
  return *v;
}
std::vector<GLuint>& pendingArrays() {
  static auto* v = new std::vector<GLuint>();
  return *v;
}

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  std::uint32_t revision = 0;
  ~GpuMesh() {
    if (vbo) pendingBuffers().push_back(vbo);
    if (ibo) pendingBuffers().push_back(ibo);
    if (vao) pendingArrays().push_back(vao);
  }
};

// Only the varyings a variant uses are written: each one costs interpolation per pixel.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform vec2 uTiling;
#if defined(FOG_LINEAR) || defined(FOG_EXP)
out vec3 vWorld;
#endif
#ifdef LIT
out vec3 vNormal;
#endif
#ifdef TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;
#ifdef SHADOWS
out vec4 vShadow;
#endif
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
#if defined(FOG_LINEAR) || defined(FOG_EXP)
  vWorld = world.xyz;
#endif
#ifdef LIT
  vNormal = uNormalMat * aNormal;
#endif
#ifdef TEXTURED
  vUv = aUv * uTiling;
#endif
  vColor = aColor;
#ifdef SHADOWS
  vShadow = uLightViewProj * world;
#endif
  gl_Position = uViewProj * world;
}
)";

// Features are compiled in (TEXTURED, LIT, SHADOWS, FOG_LINEAR, FOG_EXP, BLENDED) rather than
// branched on: a software rasteriser pays for every branch side and every texture fetch.
const char* kMeshFs = R"(
#if defined(FOG_LINEAR) || defined(FOG_EXP)
in vec3 vWorld;
#endif
#ifdef LIT
in vec3 vNormal;
#endif
#ifdef TEXTURED
in vec2 vUv;
#endif
in vec4 vColor;
#ifdef SHADOWS
in vec4 vShadow;
#endif
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform highp sampler2DShadow uShadowMap;
out vec4 fragColor;
#ifdef SHADOWS
float shadowFactor(vec3 n) {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  float bias = 0.0015 + 0.003 * (1.0 - abs(dot(n, uLightDir)));
  // One comparison tap; linear filtering of the depth map blends the four nearest results.
  float s = texture(uShadowMap, vec3(p.xy, p.z - bias));
  // Outside the map there is no shadow.
  vec2 inside = step(vec2(0.0), p.xy) * step(p.xy, vec2(1.0));
  return mix(1.0, s, inside.x * inside.y * step(p.z, 1.0));
}
#endif
void main() {
  vec4 c = uColor * vColor;
#ifdef TEXTURED
  c *= texture(uTex, vUv);
#endif
#ifdef LIT
  vec3 n = normalize(vNormal);
  n = gl_FrontFacing ? n : -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
#ifdef SHADOWS
  diffuse *= shadowFactor(n);
#endif
  c.rgb *= uAmbient + uLightColor * diffuse;
#if defined(FOG_LINEAR) || defined(FOG_EXP)
  float d = length(vWorld - uCamPos);
#ifdef FOG_LINEAR
  float f = clamp((uFogParams.y - d) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
#else
  float f = exp(-uFogParams.z * d);
#endif
  c.rgb = mix(uFogColor, c.rgb, f);
#endif
#endif
#ifdef BLENDED
  if (c.a < 0.004) discard;
#endif
  fragColor = c;
}
)";

// The sky is a coarse screen-covering grid whose colours are worked out per vertex: a software
// rasteriser then only interpolates, instead of a direction and two powers per pixel.
constexpr int kSkyCols = 24, kSkyRows = 16;
const char* kSkyVs = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform ivec2 uGrid;
out vec3 vColor;
void main() {
  int quad = gl_VertexID / 6;
  int corner = gl_VertexID - quad * 6;
  int cx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
  int cy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
  vec2 cell = vec2(float(quad - (quad / uGrid.x) * uGrid.x + cx), float(quad / uGrid.x + cy));
  vec2 ndc = cell / vec2(uGrid) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(ndc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCamPos);
  vColor = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(dir.y, 0.6)) : mix(uHorizon, uGround, pow(-dir.y, 0.4));
  gl_Position = vec4(ndc, 0.9999, 1.0);
}
)";

const char* kSkyFs = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

GLuint compile(GLenum type, const std::string& src) {
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log::error(std::string("Shader compile failed: ") + buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> locations;
  GLint loc(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint l = glGetUniformLocation(id, name);
    locations.emplace(name, l);
    return l;
  }
};

bool link(Program& prog, const std::string& header, const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, header + vs), f = compile(GL_FRAGMENT_SHADER, header + fs);
  if (!v || !f) return false;
  prog.id = glCreateProgram();
  glAttachShader(prog.id, v);
  glAttachShader(prog.id, f);
  glLinkProgram(prog.id);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(prog.id, sizeof buf, nullptr, buf);
    log::error(std::string("Shader link failed: ") + buf);
    return false;
  }
  return true;
}

void normalMatrix(const Mat4& model, float out[9]) {
  Mat4 inv = model.inverse();
  // Inverse transpose, upper 3x3, column-major.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.at(c, r);
}

float det3(const Mat4& m) {
  return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
         m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
         m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

struct Plane {
  float a, b, c, d;
};

// The six clip planes of a view-projection matrix (normals point inward).
void frustumPlanes(const Mat4& m, Plane out[6]) {
  auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto make = [](Vec4 a, Vec4 b, float s) {
    Plane p{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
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

bool sphereVisible(const Plane planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (planes[i].a * c.x + planes[i].b * c.y + planes[i].c * c.z + planes[i].d < -r) return false;
  return true;
}

enum Feature { kTextured = 1, kLit = 2, kShadows = 4, kFogLinear = 8, kFogExp = 16, kBlended = 32 };

int featureBits(const Material& m, bool blended, bool shadows, FogMode fog) {
  int bits = (blended ? kBlended : 0) | (m.texture ? kTextured : 0);
  if (!m.unlit) {
    bits |= kLit | (shadows ? kShadows : 0);
    bits |= fog == FogMode::Linear ? kFogLinear : fog == FogMode::Exponential ? kFogExp : 0;
  }
  return bits;
}

struct DrawItem {
  const Mesh* mesh = nullptr;
  Mat4 model;
  Material material;
  float sortDepth = 0;
  bool castShadows = false;
};

}  // namespace

struct GlRenderer::State {
  bool es = false;
  std::string header;
  Program sky, depth;
  // Mesh programs by feature bits, built on first use.
  std::map<int, Program> meshPrograms;
  Program* meshProgram(int features);
  GLuint skyVao = 0;
  GLuint whiteTex = 0;
  // Multisampled target.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  int msW = 0, msH = 0, msSamples = 0;
  int maxSamples = 0;
  // Shadow map.
  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 1024;
  // Particle meshes rebuilt every frame.
  std::unordered_map<const ParticleSystem*, std::shared_ptr<Mesh>> particleMeshes;
  std::vector<DrawItem> opaque, transparent;
  int cameraStamp = 0;
  std::unordered_map<const Program*, int> programStamps;
};

Program* GlRenderer::State::meshProgram(int features) {
  auto it = meshPrograms.find(features);
  if (it != meshPrograms.end()) return it->second.id ? &it->second : nullptr;
  std::string defines;
  if (features & kTextured) defines += "#define TEXTURED\n";
  if (features & kLit) defines += "#define LIT\n";
  if (features & kShadows) defines += "#define SHADOWS\n";
  if (features & kFogLinear) defines += "#define FOG_LINEAR\n";
  if (features & kFogExp) defines += "#define FOG_EXP\n";
  if (features & kBlended) defines += "#define BLENDED\n";
  Program& p = meshPrograms[features];
  if (!link(p, header + defines, kMeshVs, kMeshFs)) {
    p.id = 0;
    return nullptr;
  }
  return &p;
}

GlRenderer::GlRenderer() : s_(std::make_unique<State>()) {}

GlRenderer::~GlRenderer() {
  if (!s_) return;
  GlTextureCache::shutdown();
  if (s_->whiteTex) glDeleteTextures(1, &s_->whiteTex);
  if (s_->msFbo) glDeleteFramebuffers(1, &s_->msFbo);
  if (s_->msColor) glDeleteRenderbuffers(1, &s_->msColor);
  if (s_->msDepth) glDeleteRenderbuffers(1, &s_->msDepth);
  if (s_->shadowFbo) glDeleteFramebuffers(1, &s_->shadowFbo);
  if (s_->shadowTex) glDeleteTextures(1, &s_->shadowTex);
  if (s_->skyVao) glDeleteVertexArrays(1, &s_->skyVao);
  for (auto& [bits, p] : s_->meshPrograms) glDeleteProgram(p.id);
  glDeleteProgram(s_->sky.id);
  glDeleteProgram(s_->depth.id);
}

const char* GlRenderer::glslVersionLine() const {
  return s_->es ? "#version 300 es" : "#version 330 core";
}

std::unique_ptr<GlRenderer> GlRenderer::create(bool es) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  auto& s = *r->s_;
  s.es = es;
  s.header = std::string(r->glslVersionLine()) + "\nprecision highp float;\nprecision highp int;\n";
  if (!s.meshProgram(0) || !s.meshProgram(kLit | kTextured) ||
      !link(s.sky, s.header, kSkyVs, kSkyFs) || !link(s.depth, s.header, kDepthVs, kDepthFs))
    return nullptr;
  glGenVertexArrays(1, &s.skyVao);
  glGenTextures(1, &s.whiteTex);
  glBindTexture(GL_TEXTURE_2D, s.whiteTex);
  const unsigned char white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  GlTextureCache::init();
  glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);

  // Shadow map: a depth texture compared in the shader.
  glGenTextures(1, &s.shadowTex);
  glBindTexture(GL_TEXTURE_2D, s.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, s.shadowSize, s.shadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &s.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowTex, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log::warning("Shadow map framebuffer incomplete: shadows are off");
    glDeleteFramebuffers(1, &s.shadowFbo);
    s.shadowFbo = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  log::info(std::string("Renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
            ", " + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  return r;
}

namespace {

void uploadMesh(const Mesh& m) {
  auto gpu = std::static_pointer_cast<GpuMesh>(m.rendererData);
  if (gpu && gpu->revision == m.revision()) return;
  if (!gpu) {
    gpu = std::make_shared<GpuMesh>();
    glGenVertexArrays(1, &gpu->vao);
    glGenBuffers(1, &gpu->vbo);
    glGenBuffers(1, &gpu->ibo);
    m.rendererData = gpu;
  }
  glBindVertexArray(gpu->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(Vertex)), m.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * sizeof(std::uint32_t)),
               m.indices.data(), GL_STATIC_DRAW);
  auto attr = [](GLuint i, GLint n, std::size_t offset) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attr(0, 3, offsetof(Vertex, position));
  attr(1, 3, offsetof(Vertex, normal));
  attr(2, 2, offsetof(Vertex, uv));
  attr(3, 4, offsetof(Vertex, color));
  gpu->count = GLsizei(m.indices.size());
  gpu->revision = m.revision();
}

void drawMesh(const Mesh& m) {
  auto gpu = std::static_pointer_cast<GpuMesh>(m.rendererData);
  glBindVertexArray(gpu->vao);
  glDrawElements(GL_TRIANGLES, gpu->count, GL_UNSIGNED_INT, nullptr);
}

void setMat4(Program& p, const char* name, const Mat4& m) {
  glUniformMatrix4fv(p.loc(name), 1, GL_FALSE, m.m);
}
void setVec3(Program& p, const char* name, Vec3 v) { glUniform3f(p.loc(name), v.x, v.y, v.z); }
void setRgb(Program& p, const char* name, Color c) { glUniform3f(p.loc(name), c.r, c.g, c.b); }

}  // namespace

void GlRenderer::prepare() {
  auto& s = *s_;
  FogMode fog = RenderSettings::fogMode();
  Light* light = Light::main();
  bool shadows = RenderSettings::shadows() && light && light->shadows && s.shadowFbo;
  for (MeshRenderer* r : MeshRenderer::allRenderers()) {
    if (!r->mesh() || r->materials.empty()) continue;
    const Material& m = r->materials[0];
    s.meshProgram(featureBits(m, m.transparent, false, fog));
    if (shadows && !m.unlit) s.meshProgram(featureBits(m, m.transparent, true, fog));
    uploadMesh(*r->mesh());
    if (m.texture) GlTextureCache::get(m.texture);
  }
  Material text;
  text.unlit = true;
  text.texture = FontAtlas::get() ? FontAtlas::get()->texture() : nullptr;
  if (!TextMesh::allTexts().empty()) {
    s.meshProgram(featureBits(text, true, false, fog));
    GlTextureCache::get(text.texture);
  }
  Material particle;
  particle.unlit = true;
  if (!ParticleSystem::allSystems().empty()) s.meshProgram(featureBits(particle, true, false, fog));
  glBindVertexArray(0);
}

void GlRenderer::renderFrame(int width, int height) {
  auto& s = *s_;
  stats_ = {};
  // Free GL objects of meshes that went away.
  if (!pendingBuffers().empty()) {
    glDeleteBuffers(GLsizei(pendingBuffers().size()), pendingBuffers().data());
    pendingBuffers().clear();
  }
  if (!pendingArrays().empty()) {
    glDeleteVertexArrays(GLsizei(pendingArrays().size()), pendingArrays().data());
    pendingArrays().clear();
  }
  width = std::max(1, width);
  height = std::max(1, height);

  // Multisampled target when anti-aliasing is on.
  int samples = std::min(RenderSettings::antiAliasing(), s.maxSamples);
  if (samples > 0 && (s.msW != width || s.msH != height || s.msSamples != samples || !s.msFbo)) {
    if (!s.msFbo) {
      glGenFramebuffers(1, &s.msFbo);
      glGenRenderbuffers(1, &s.msColor);
      glGenRenderbuffers(1, &s.msDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, s.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, s.msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, s.msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log::warning("Multisampled framebuffer incomplete: anti-aliasing is off");
      RenderSettings::setAntiAliasing(0);
      samples = 0;
    }
    s.msW = width;
    s.msH = height;
    s.msSamples = samples;
  }
  GLuint target = samples > 0 ? s.msFbo : 0;

  auto bindTexture = [&](const Texture* t) {
    glActiveTexture(GL_TEXTURE0);
    GLuint id = GlTextureCache::get(t);
    glBindTexture(GL_TEXTURE_2D, id ? id : s.whiteTex);
    return id != 0;
  };

  Light* light = Light::main();
  Vec3 lightDir = light ? light->direction().normalized() : Vec3{0.3f, -1, 0.4f}.normalized();
  Color lightColor =
      light ? Color{light->color.r * light->intensity, light->color.g * light->intensity,
                    light->color.b * light->intensity, 1}
            : Color{0, 0, 0, 1};
  Color ambient = RenderSettings::ambientLight();
  if (!light) ambient = {1, 1, 1, 1};

  auto cameras = Camera::allCameras();
  auto renderers = MeshRenderer::allRenderers();
  auto texts = TextMesh::allTexts();
  auto systems = ParticleSystem::allSystems();

  // Shadow pass, from the main light around the main camera.
  Mat4 lightViewProj;
  bool shadowsOn = false;
  Camera* mainCam = Camera::main();
  if (RenderSettings::shadows() && light && light->shadows && s.shadowFbo && mainCam) {
    Vec3 focus = mainCam->transform().position() + mainCam->transform().forward() * 18.0f;
    float range = 32;  // half the side of the shadowed square, metres
    Mat4 view = Mat4::view(focus - lightDir * 150.0f, Quat::lookRotation(lightDir));
    lightViewProj = Mat4::orthographic(range, 1, 1, 300) * view;
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, s.shadowSize, s.shadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(s.depth.id);
    setMat4(s.depth, "uViewProj", lightViewProj);
    Plane planes[6];
    frustumPlanes(lightViewProj, planes);
    for (MeshRenderer* r : renderers) {
      const Mesh* m = r->mesh().get();
      if (!m || m->indices.empty() || !r->castShadows || r->materials.empty() ||
          r->materials[0].transparent || r->materials[0].unlit)
        continue;
      Mat4 model = r->transform().localToWorldMatrix();
      Vec3 ls = r->transform().lossyScale();
      float radius = m->bounds().size().length() * 0.5f *
                     std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
      if (!sphereVisible(planes, model.transformPoint(m->bounds().center()), radius)) continue;
      uploadMesh(*m);
      setMat4(s.depth, "uModel", model);
      drawMesh(*m);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    shadowsOn = true;
  }

  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  // A first camera with a sky or a colour covers every pixel itself; otherwise start from black.
  if (cameras.empty() || (cameras.front()->clearFlags != CameraClearFlags::Skybox &&
                          cameras.front()->clearFlags != CameraClearFlags::SolidColor)) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  Skybox* sky = Skybox::current();
  for (Camera* cam : cameras) {
    Mat4 view = cam->viewMatrix(), proj = cam->projectionMatrix(), vp = proj * view;
    Vec3 camPos = cam->transform().position();
    Vec3 camFwd = cam->transform().forward();
    switch (cam->clearFlags) {
      case CameraClearFlags::SolidColor:
        glClearColor(cam->backgroundColor.r, cam->backgroundColor.g, cam->backgroundColor.b, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Skybox:
        // The sky is drawn after the opaque meshes, only where nothing covers it.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Depth:
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Nothing: break;
    }

    Plane planes[6];
    frustumPlanes(vp, planes);
    s.opaque.clear();
    s.transparent.clear();
    auto inMask = [&](const Component* c) {
      return (cam->cullingMask & Layers::bit(c->gameObject().layer())) != 0;
    };
    auto visible = [&](const Mesh& m, const Mat4& model, const Transform& t) {
      Vec3 ls = t.lossyScale();
      float radius = m.bounds().size().length() * 0.5f *
                     std::max({std::fabs(ls.x), std::fabs(ls.y), std::fabs(ls.z)});
      if (sphereVisible(planes, model.transformPoint(m.bounds().center()), radius + 0.01f))
        return true;
      ++stats_.culled;
      return false;
    };
    for (MeshRenderer* r : renderers) {
      const Mesh* m = r->mesh().get();
      if (!m || m->indices.empty() || !inMask(r) || r->materials.empty()) continue;
      DrawItem item{m, r->transform().localToWorldMatrix(), r->materials[0], 0, r->castShadows};
      if (!visible(*m, item.model, r->transform())) continue;
      if (item.material.transparent) {
        item.sortDepth = dot(item.model.transformPoint(m->bounds().center()) - camPos, camFwd);
        s.transparent.push_back(item);
      } else {
        s.opaque.push_back(item);
      }
    }
    for (TextMesh* t : texts) {
      if (!inMask(t)) continue;
      const Mesh& m = t->mesh();
      if (m.indices.empty()) continue;
      Material mat;
      mat.texture = FontAtlas::get() ? FontAtlas::get()->texture() : nullptr;
      mat.transparent = true;
      mat.unlit = true;
      DrawItem item{&m, t->transform().localToWorldMatrix(), mat, 0, false};
      if (!visible(m, item.model, t->transform())) continue;
      item.sortDepth = dot(t->transform().position() - camPos, camFwd);
      s.transparent.push_back(item);
    }
    for (ParticleSystem* p : systems) {
      if (!inMask(p) || p->particles().empty() || cam->orthographic) continue;
      auto& pm = s.particleMeshes[p];
      if (!pm) pm = std::make_shared<Mesh>();
      pm->vertices.clear();
      pm->indices.clear();
      Vec3 right = cam->transform().right(), up = cam->transform().up();
      bool rain = p->kind == ParticleSystem::Kind::Rain;
      float w = p->particleSize, h = rain ? std::max(p->speed * 0.035f, w * 4) : p->particleSize;
      Vec3 fallDir = rain ? (p->wind + Vec3{0, -p->speed, 0}).normalized() : up;
      for (const auto& q : p->particles()) {
        Vec3 side = rain ? cross(fallDir, q.position - camPos).normalized() * (w * 0.5f)
                         : right * (w * 0.5f);
        Vec3 along = rain ? fallDir * (h * 0.5f) : up * (h * 0.5f);
        auto base = std::uint32_t(pm->vertices.size());
        Vec3 n = (camPos - q.position).normalized();
        pm->vertices.push_back({q.position - side - along, n, {0, 0}, p->color});
        pm->vertices.push_back({q.position + side - along, n, {1, 0}, p->color});
        pm->vertices.push_back({q.position + side + along, n, {1, 1}, p->color});
        pm->vertices.push_back({q.position - side + along, n, {0, 1}, p->color});
        pm->indices.insert(pm->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
      }
      pm->changed();
      Material mat;
      mat.transparent = true;
      mat.unlit = true;
      s.transparent.push_back({pm.get(), Mat4::identity(), mat, 1e9f, false});
    }
    // Near opaque meshes first, so hidden fragments fail the depth test early.
    for (auto& it : s.opaque)
      it.sortDepth =
          dot(Vec3{it.model.at(0, 3), it.model.at(1, 3), it.model.at(2, 3)} - camPos, camFwd);
    std::stable_sort(s.opaque.begin(), s.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      return a.sortDepth < b.sortDepth;
    });
    std::stable_sort(
        s.transparent.begin(), s.transparent.end(),
        [](const DrawItem& a, const DrawItem& b) { return a.sortDepth > b.sortDepth; });

    FogMode fog = RenderSettings::fogMode();
    bool camShadows = shadowsOn && !cam->orthographic;
    int cameraStamp = ++s.cameraStamp;
    Program* cur = nullptr;
    // Picks the program for a material and, the first time in this camera, sets its view uniforms.
    auto useProgram = [&](const Material& m, bool blended) {
      Program* p = s.meshProgram(featureBits(m, blended, camShadows, fog));
      if (!p) return false;
      if (p != cur) glUseProgram(p->id);
      cur = p;
      if (s.programStamps[p] == cameraStamp) return true;
      s.programStamps[p] = cameraStamp;
      setMat4(*p, "uViewProj", vp);
      setMat4(*p, "uLightViewProj", lightViewProj);
      setVec3(*p, "uLightDir", lightDir);
      setRgb(*p, "uLightColor", lightColor);
      setRgb(*p, "uAmbient", ambient);
      setVec3(*p, "uCamPos", camPos);
      setRgb(*p, "uFogColor", RenderSettings::fogColor());
      glUniform3f(p->loc("uFogParams"), RenderSettings::fogStart(), RenderSettings::fogEnd(),
                  RenderSettings::fogDensity());
      glUniform1i(p->loc("uTex"), 0);
      glUniform1i(p->loc("uShadowMap"), 1);
      return true;
    };
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.shadowTex);
    glActiveTexture(GL_TEXTURE0);

    auto drawItem = [&](const DrawItem& it, bool blended) {
      if (!useProgram(it.material, blended)) return;
      uploadMesh(*it.mesh);
      setMat4(*cur, "uModel", it.model);
      float nm[9];
      normalMatrix(it.model, nm);
      glUniformMatrix3fv(cur->loc("uNormalMat"), 1, GL_FALSE, nm);
      const Material& m = it.material;
      glUniform4f(cur->loc("uColor"), m.color.r, m.color.g, m.color.b, m.color.a);
      glUniform2f(cur->loc("uTiling"), m.tiling.x, m.tiling.y);
      if (m.texture && !bindTexture(m.texture)) bindTexture(nullptr);  // undecodable: white
      glFrontFace(det3(it.model) < 0 ? GL_CW : GL_CCW);
      drawMesh(*it.mesh);
      ++stats_.drawCalls;
      stats_.triangles += it.mesh->triangleCount();
    };

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const auto& it : s.opaque) drawItem(it, false);
    if (cam->clearFlags == CameraClearFlags::Skybox) {
      glDisable(GL_CULL_FACE);
      glDepthMask(GL_FALSE);
      glUseProgram(s.sky.id);
      setMat4(s.sky, "uInvViewProj", vp.inverse());
      setVec3(s.sky, "uCamPos", camPos);
      Skybox defaults;
      const Skybox& k = sky ? *sky : defaults;
      setRgb(s.sky, "uTop", k.topColor);
      setRgb(
          s.sky, "uHorizon",
          RenderSettings::fogMode() != FogMode::Off ? RenderSettings::fogColor() : k.horizonColor);
      setRgb(s.sky, "uGround", k.groundColor);
      glUniform2i(s.sky.loc("uGrid"), kSkyCols, kSkyRows);
      glBindVertexArray(s.skyVao);
      glDrawArrays(GL_TRIANGLES, 0, kSkyCols * kSkyRows * 6);
      ++stats_.drawCalls;
      glDepthMask(GL_TRUE);
      cur = nullptr;
    }
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    for (const auto& it : s.transparent) drawItem(it, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glFrontFace(GL_CCW);
  // Forget particle meshes of systems that are gone.
  for (auto it = s.particleMeshes.begin(); it != s.particleMeshes.end();)
    it = std::find(systems.begin(), systems.end(), it->first) == systems.end()
             ? s.particleMeshes.erase(it)
             : std::next(it);

  if (target) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine
