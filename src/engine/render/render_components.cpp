#include "engine/render/render_components.hpp"

#include <cmath>
#include <string>

#include "engine/core/component_registry.hpp"
#include "engine/core/json_parse.hpp"
#include "engine/core/scene_loader.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/mesh_renderer.hpp"
#include "engine/render/particle_system.hpp"
#include "engine/render/text_mesh.hpp"

namespace engine {
namespace {

void readCamera(Camera& c, FieldReader& f) {
  f.field("orthographic", c.orthographic)
      .field("fieldOfView", c.fieldOfView)
      .field("orthographicSize", c.orthographicSize)
      .field("nearClipPlane", c.nearClipPlane)
      .field("farClipPlane", c.farClipPlane)
      .field("depth", c.depth)
      .field("backgroundColor", c.backgroundColor);
  std::vector<std::string> layers;
  if (f.has("cullingMask")) {
    f.field("cullingMask", layers);
    c.cullingMask = 0;
    for (const auto& name : layers) {
      int index = Layers::index(name);
      if (index < 0) f.fail("cullingMask: no free layer for \"" + name + "\"");
      c.cullingMask |= Layers::bit(index);
    }
  }
  std::string clear;
  f.field("clearFlags", clear);
  if (clear == "Skybox")
    c.clearFlags = CameraClearFlags::Skybox;
  else if (clear == "SolidColor")
    c.clearFlags = CameraClearFlags::SolidColor;
  else if (clear == "Depth")
    c.clearFlags = CameraClearFlags::Depth;
  else if (clear == "Nothing")
    c.clearFlags = CameraClearFlags::Nothing;
  else if (!clear.empty())
    f.fail("clearFlags must be Skybox, SolidColor, Depth or Nothing");
}

void readMeshRenderer(MeshRenderer& r, FieldReader& f) {
  MeshShape shape;
  f.field("mesh", shape.kind)
      .field("size", shape.size)
      .field("radius", shape.radius)
      .field("height", shape.height)
      .field("width", shape.width)
      .field("segments", shape.segments)
      .field("points", shape.points)
      .field("closed", shape.closed)
      .field("heightmap", shape.heightmap);
  if (const nlohmann::json* parts = f.take("parts"); parts && parts->is_binary()) {
    shape.partsText = std::make_shared<const std::string>(deferredText(*parts));
  } else if (parts) {
    std::string error;
    if (!readMeshParts(*parts, shape.parts, error)) {
      f.fail(error);
      return;
    }
  }
  Material& m = r.material();
  std::string texture;
  f.field("color", m.color).field("texture", texture).field("transparent", m.transparent);
  f.field("unlit", m.unlit).field("tiling", m.tiling).field("castShadows", r.castShadows);
  if (!texture.empty()) {
    m.setTexture(texture);
    if (!m.texture) f.fail("texture \"" + texture + "\" not found");
  }
  if (shape.kind == "carBody" && f.has("color")) {
    // The body is painted in the given colour; the surface colour stays white so that glass and
    // lamps keep theirs.
    shape.paint = m.color;
    m.color = Color::white();
  }
  std::string error;
  if (!r.setMesh(shape, error)) f.fail(error);
}

void readText(TextMesh& t, FieldReader& f) {
  std::string text, anchor;
  Color color = t.color();
  float size = t.size();
  f.field("text", text).field("color", color).field("size", size).field("anchor", anchor);
  t.setText(text);
  t.setColor(color);
  if (!(size > 0)) f.fail("size must be positive");
  t.setSize(size);
  if (!anchor.empty()) {
    if (auto a = textAnchorFromName(anchor))
      t.setAnchor(*a);
    else
      f.fail("unknown anchor \"" + anchor + "\"");
  }
}

void readParticles(ParticleSystem& p, FieldReader& f) {
  std::string kind;
  f.field("kind", kind);
  if (kind == "snow") {
    p.kind = ParticleSystem::Kind::Snow;
    p.color = {1, 1, 1, 0.9f};
    p.particleSize = 0.08f;
    p.rate = 300;
  } else if (!kind.empty() && kind != "rain") {
    f.fail("kind must be rain or snow");
  }
  f.field("rate", p.rate)
      .field("area", p.area)
      .field("speed", p.speed)
      .field("wind", p.wind)
      .field("particleSize", p.particleSize)
      .field("color", p.color)
      .field("maxParticles", p.maxParticles)
      .field("emitting", p.emitting);
}

}  // namespace

void registerRenderComponents() {
  // Mesh parts are most of a scene file's text and only a window draws them.
  SceneLoader::deferField("parts");
  ComponentRegistry::add<Camera>("Camera", readCamera);
  ComponentRegistry::add<MeshRenderer>("MeshRenderer", readMeshRenderer);
  ComponentRegistry::add<Light>("Light", [](Light& l, FieldReader& f) {
    std::string kind;
    f.field("kind", kind)
        .field("color", l.color)
        .field("intensity", l.intensity)
        .field("range", l.range)
        .field("shadows", l.shadows);
    if (kind == "point")
      l.type = LightType::Point;
    else if (kind == "directional")
      l.type = LightType::Directional;
    else if (!kind.empty())
      f.fail("kind must be directional or point");
    if (!std::isfinite(l.intensity) || l.intensity < 0) f.fail("intensity must be 0 or more");
    if (!std::isfinite(l.range) || l.range <= 0) f.fail("range must be above 0");
  });
  ComponentRegistry::add<Skybox>("Skybox", [](Skybox& s, FieldReader& f) {
    f.field("topColor", s.topColor)
        .field("horizonColor", s.horizonColor)
        .field("groundColor", s.groundColor)
        .field("fog", s.fog)
        .field("exponentialFog", s.exponentialFog)
        .field("fogColor", s.fogColor)
        .field("fogStart", s.fogStart)
        .field("fogEnd", s.fogEnd)
        .field("fogDensity", s.fogDensity);
    if (f.has("ambientColor")) {
      s.setAmbient = true;
      f.field("ambientColor", s.ambientColor);
    }
  });
  ComponentRegistry::add<TextMesh>("TextMesh", readText);
  ComponentRegistry::add<ParticleSystem>("ParticleSystem", readParticles);
}

}  // namespace engine
