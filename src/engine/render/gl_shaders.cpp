/*
 * Turns mesh feature bits into preprocessor defines, compiles and links GLSL programs, and holds
 * most of the shader text they are built from. Light counts travel packed above the feature flags:
 * meshFeatureBits packs them, and meshDefines unpacks them into N_DIR and N_POINT. linkProgram
 * puts the same header before both stages, which keeps the #if blocks of kMeshVs and kMeshFs in
 * agreement about the varyings passed between them. The sources have no version line of their own,
 * so the header must start with it. Once linked, uniforms are found by name through
 * GlProgram::loc.
 */
#include "engine/render/gl_shaders.hpp"

#include "engine/platform/log.hpp"

namespace engine {

// The first lookup of a name asks GL and later ones come from the map. The -1 that GL returns for
// a uniform the program does not use is stored too; glUniform calls ignore that location, so a
// caller may set a uniform without knowing whether the variant kept it. The map belongs to one
// linked program and linkProgram does not empty it, so link into a fresh GlProgram.
GLint GlProgram::loc(const char* name) {
  auto it = locations.find(name);
  if (it != locations.end()) return it->second;
  GLint l = glGetUniformLocation(id, name);
  locations.emplace(name, l);
  return l;
}

// Unlit features come back unchanged, so differing light counts do not create extra unlit
// variants. For lit ones directionalLights must be 1 to 4 and pointLights 0 to 7, the ranges the
// two fields can hold. For example kLit with 2 directional and 3 point lights gives 2 + (1 << 8) +
// (3 << 10) = 3330.
int meshFeatureBits(int features, int directionalLights, int pointLights) {
  if (!(features & kLit)) return features;
  return features | ((directionalLights - 1) << kDirectionalShift) | (pointLights << kPointShift);
}

// The flags are tested one by one, so equal bits give equal text. Any new bit that changes the
// shader needs a line here, or its variant compiles to the same program as without it.
std::string meshDefines(int bits) {
  std::string d;
  if (bits & kTextured) d += "#define TEXTURED\n";
  // LIT and VERTEX_LIT exclude each other, and kVertexLit without kLit defines neither.
  if (bits & kLit) d += (bits & kVertexLit) ? "#define VERTEX_LIT\n" : "#define LIT\n";
  if (bits & kShadows) d += "#define SHADOWS\n";
  // FOG stands for either kind of fog. If both bits are set, the FOG_LINEAR branch of fogAt wins.
  if (bits & (kFogLinear | kFogExp)) d += "#define FOG\n";
  if (bits & kFogLinear) d += "#define FOG_LINEAR\n";
  if (bits & kFogExp) d += "#define FOG_EXP\n";
  if (bits & kPixelFog) d += "#define PIXEL_FOG\n";
  if (bits & kBlended) d += "#define BLENDED\n";
  // Undoes the packing: 3330 >> 8 is 13, whose low two bits are 1, so N_DIR is 2; 3330 >> 10 is 3,
  // so N_POINT is 3. Unlit bits yield N_DIR 1 and N_POINT 0, which keeps the uniform arrays at a
  // legal length of at least one.
  d += "#define N_DIR " + std::to_string(((bits >> kDirectionalShift) & 3) + 1) + "\n";
  d += "#define N_POINT " + std::to_string((bits >> kPointShift) & 7) + "\n";
  return d;
}

namespace {

// Returns 0 on failure, which is never a valid shader name, so the caller can test the result
// directly. The caller owns a nonzero result and must delete it.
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

}  // namespace

// Both stages are compiled before either is checked, so a single run logs the errors of both.
// After a compile failure program.id is left as it was; after a link failure it is 0.
bool linkProgram(GlProgram& prog, const std::string& header, const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, header + vs), f = compile(GL_FRAGMENT_SHADER, header + fs);
  if (!v || !f) {
    // One stage may have compiled although the other failed, and nothing else holds its name.
    if (v) glDeleteShader(v);
    if (f) glDeleteShader(f);
    return false;
  }
  prog.id = glCreateProgram();
  glAttachShader(prog.id, v);
  glAttachShader(prog.id, f);
  glLinkProgram(prog.id);
  // Deleting an attached shader only marks it: GL frees it together with the program, so no shader
  // names need to be kept.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(prog.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(prog.id, sizeof buf, nullptr, buf);
    log::error(std::string("Shader link failed: ") + buf);
    glDeleteProgram(prog.id);
    // Keeps the struct from naming a program that no longer exists.
    prog.id = 0;
    return false;
  }
  return true;
}

// Lighting shared by the vertex stage (VERTEX_LIT) and the fragment stage (LIT): the ambient light,
// N_DIR directional lights (the first one shadowed) and N_POINT point lights that fade to nothing
// at their range.
#define VELMORINE_LIGHTING_GLSL                                                         \
  "uniform vec3 uAmbient;\n"                                                            \
  "uniform vec3 uDirDir[N_DIR];\n"                                                      \
  "uniform vec3 uDirColor[N_DIR];\n"                                                    \
  "#if N_POINT > 0\n"                                                                   \
  "uniform vec4 uPointPos[N_POINT];\n" /* xyz, w = 1 / range */                         \
  "uniform vec3 uPointColor[N_POINT];\n"                                                \
  "#endif\n"                                                                            \
  "vec3 lightAt(vec3 n, vec3 world, float sunShadow) {\n"                               \
  "  vec3 l = uAmbient + uDirColor[0] * (max(dot(n, -uDirDir[0]), 0.0) * sunShadow);\n" \
  "#if N_DIR > 1\n"                                                                     \
  "  l += uDirColor[1] * max(dot(n, -uDirDir[1]), 0.0);\n"                              \
  "#endif\n"                                                                            \
  "#if N_POINT > 0\n"                                                                   \
  "  for (int i = 0; i < N_POINT; ++i) {\n"                                             \
  "    vec3 d = uPointPos[i].xyz - world;\n"                                            \
  "    float dist = max(length(d), 1e-4);\n"                                            \
  "    float a = clamp(1.0 - dist * uPointPos[i].w, 0.0, 1.0);\n"                       \
  "    l += uPointColor[i] * (a * a * max(dot(n, d / dist), 0.0));\n"                   \
  "  }\n"                                                                               \
  "#endif\n"                                                                            \
  "  return l;\n"                                                                       \
  "}\n"                                                                                 \
  "uniform vec3 uCamPos;\n"                                                             \
  "uniform vec3 uFogParams;\n"                                                          \
  "float fogAt(vec3 world) {\n"                                                         \
  "  float d = length(world - uCamPos);\n"                                              \
  "#ifdef FOG_LINEAR\n"                                                                 \
  "  return clamp((uFogParams.y - d) / (uFogParams.y - uFogParams.x), 0.0, 1.0);\n"     \
  "#else\n"                                                                             \
  "  return exp(-uFogParams.z * d);\n"                                                  \
  "#endif\n"                                                                            \
  "}\n"

// Only the varyings a variant uses are written: each one costs interpolation per pixel.
const char* const kMeshVs =
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec3 aNormal;\n"
    "layout(location = 2) in vec2 aUv;\n"
    "layout(location = 3) in vec4 aColor;\n"
    "uniform mat4 uModel;\n"
    "uniform mat4 uViewProj;\n"
    "uniform mat3 uNormalMat;\n"
    "uniform mat4 uLightViewProj;\n"
    "uniform vec2 uTiling;\n"
    "#ifdef VERTEX_LIT\n" VELMORINE_LIGHTING_GLSL
    "out vec3 vLight;\n"
    "#if defined(FOG) && !defined(PIXEL_FOG)\n"
    "out float vFog;\n"
    "#endif\n"
    "#endif\n"
    "#if (defined(LIT) && (defined(FOG) || N_POINT > 0)) || defined(PIXEL_FOG)\n"
    "out vec3 vWorld;\n"
    "#endif\n"
    "#ifdef LIT\n"
    "out vec3 vNormal;\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "out vec2 vUv;\n"
    "#endif\n"
    "out vec4 vColor;\n"
    "#ifdef SHADOWS\n"
    "out vec4 vShadow;\n"
    "#endif\n"
    "void main() {\n"
    "  vec4 world = uModel * vec4(aPos, 1.0);\n"
    "#if (defined(LIT) && (defined(FOG) || N_POINT > 0)) || defined(PIXEL_FOG)\n"
    "  vWorld = world.xyz;\n"
    "#endif\n"
    "#ifdef LIT\n"
    "  vNormal = uNormalMat * aNormal;\n"
    "#endif\n"
    "#ifdef VERTEX_LIT\n"
    "  vLight = lightAt(normalize(uNormalMat * aNormal), world.xyz, 1.0);\n"
    "#if defined(FOG) && !defined(PIXEL_FOG)\n"
    "  vFog = fogAt(world.xyz);\n"
    "#endif\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "  vUv = aUv * uTiling;\n"
    "#endif\n"
    "  vColor = aColor;\n"
    "#ifdef SHADOWS\n"
    "  vShadow = uLightViewProj * world;\n"
    "#endif\n"
    "  gl_Position = uViewProj * world;\n"
    "}\n";

// The conditions around each input must match those around the outputs of kMeshVs, or the variant
// fails to link. Lighting multiplies the surface colour first and fog is mixed in afterwards, so
// fog is not itself lit; a fog factor of 1 means no fog. With linear fog from 50 to 400, a point
// 225 away gets (400 - 225) / 350 = 0.5. The normal is turned round on back faces so that both
// sides can be lit. The shadow bias grows from 0.0015 facing the light to 0.0045 edge-on, where
// self-shadowing is worst.
const char* const kMeshFs =
    "#if defined(LIT) || defined(PIXEL_FOG)\n" VELMORINE_LIGHTING_GLSL
    "#endif\n"
    "#ifdef LIT\n"
    "#if defined(FOG) || N_POINT > 0\n"
    "in vec3 vWorld;\n"
    "#endif\n"
    "in vec3 vNormal;\n"
    "#endif\n"
    "#ifdef VERTEX_LIT\n"
    "in vec3 vLight;\n"
    "#ifdef PIXEL_FOG\n"
    "in vec3 vWorld;\n"
    "#elif defined(FOG)\n"
    "in float vFog;\n"
    "#endif\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "in vec2 vUv;\n"
    "#endif\n"
    "in vec4 vColor;\n"
    "#ifdef SHADOWS\n"
    "in vec4 vShadow;\n"
    "#endif\n"
    "uniform vec4 uColor;\n"
    "uniform sampler2D uTex;\n"
    "uniform vec3 uFogColor;\n"
    "uniform highp sampler2DShadow uShadowMap;\n"
    "out vec4 fragColor;\n"
    "#ifdef SHADOWS\n"
    "float shadowFactor(vec3 n) {\n"
    "  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;\n"
    "  float bias = 0.0015 + 0.003 * (1.0 - abs(dot(n, uDirDir[0])));\n"
    // One comparison tap; linear filtering of the depth map blends the four nearest results.
    "  float s = texture(uShadowMap, vec3(p.xy, p.z - bias));\n"
    // Outside the map there is no shadow.
    "  vec2 inside = step(vec2(0.0), p.xy) * step(p.xy, vec2(1.0));\n"
    "  return mix(1.0, s, inside.x * inside.y * step(p.z, 1.0));\n"
    "}\n"
    "#endif\n"
    "void main() {\n"
    "  vec4 c = uColor * vColor;\n"
    "#ifdef TEXTURED\n"
    "  c *= texture(uTex, vUv);\n"
    "#endif\n"
    "#ifdef LIT\n"
    "  vec3 n = normalize(vNormal);\n"
    "  n = gl_FrontFacing ? n : -n;\n"
    "#ifdef SHADOWS\n"
    "  float sunShadow = shadowFactor(n);\n"
    "#else\n"
    "  float sunShadow = 1.0;\n"
    "#endif\n"
    "#if defined(FOG) || N_POINT > 0\n"
    "  vec3 world = vWorld;\n"
    "#else\n"
    "  vec3 world = vec3(0.0);\n"
    "#endif\n"
    "  c.rgb *= lightAt(n, world, sunShadow);\n"
    "#ifdef FOG\n"
    "  c.rgb = mix(uFogColor, c.rgb, fogAt(vWorld));\n"
    "#endif\n"
    "#endif\n"
    "#ifdef VERTEX_LIT\n"
    "  c.rgb *= vLight;\n"
    "#ifdef PIXEL_FOG\n"
    "  c.rgb = mix(uFogColor, c.rgb, fogAt(vWorld));\n"
    "#elif defined(FOG)\n"
    "  c.rgb = mix(uFogColor, c.rgb, vFog);\n"
    "#endif\n"
    "#endif\n"
    "#ifdef BLENDED\n"
    "  if (c.a < 0.004) discard;\n"
    "#endif\n"
    "  fragColor = c;\n"
    "}\n";

// Needs no vertex buffer: every six vertex ids make one grid cell, so a draw takes uGrid.x *
// uGrid.y * 6 vertices. On a 4 x 4 grid, id 31 is quad 5, corner 1, which gives cell (2, 1) and
// ndc (0, -0.5). The far-plane point behind each vertex gives the view direction that picks the
// colour. Depth 0.9999 lies just inside the far plane, so a depth test lets nearer geometry hide
// the sky. Each pow sits on the side where its base is not negative, since GLSL leaves the other
// case undefined.
const char* const kSkyVs = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uBoost;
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
  vColor += uBoost * max(dir.y + 0.3, 0.0);
  gl_Position = vec4(ndc, 0.9999, 1.0);
}
)";

const char* const kSkyFs = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Reads only the position, from the same location 0 as kMeshVs, so the mesh vertex layout fits
// both. The matrices are multiplied in a different grouping from kMeshVs, so do not count on
// bit-equal depths between the two.
const char* const kDepthVs = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

// The colour is a constant, so this program needs no texture, light or material uniforms.
const char* const kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence clip corners (-1,-1), (3,-1) and (-1,3),
// which cover the whole screen without a diagonal seam. uUvScale is the part of the source texture
// to show: at p = 1 the coordinate equals it.
const char* const kUpscaleVs = R"(
uniform vec2 uUvScale;
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p * uUvScale;  // p runs 0..1 across the screen (the triangle overhangs it)
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Bilinear filtering with a light sharpening: the four diagonal neighbours, one texel away in the
// source, pull the centre back towards the detail the upscale smears.
const char* const kUpscaleFs = R"(
uniform sampler2D uSrc;
uniform vec2 uTexel;
uniform vec2 uUvMax;
uniform float uSharpen;
in vec2 vUv;
out vec4 fragColor;
void main() {
  vec2 uv = min(vUv, uUvMax);
  vec3 c = texture(uSrc, uv).rgb;
#ifdef SHARPEN
  vec3 n = texture(uSrc, min(uv + vec2(uTexel.x, uTexel.y) * 0.5, uUvMax)).rgb +
           texture(uSrc, max(uv - vec2(uTexel.x, uTexel.y) * 0.5, vec2(0.0))).rgb;
  c = clamp(c + (c - n * 0.5) * uSharpen, 0.0, 1.0);
#endif
  fragColor = vec4(c, 1.0);
}
)";

}  // namespace engine
