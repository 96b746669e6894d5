/*
 * Fills render components from scene data and registers each reader under the name the data uses.
 * A reader receives the component and a FieldReader, copies fields either straight into members or
 * through locals and setters, and reports bad values with f.fail. Order matters inside the
 * readers: defaults tied to a kind go in before the fields that may replace them, and a mesh shape
 * is complete before it is handed to setMesh.
 */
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
  // The mask is rebuilt from zero only when the field is present, so an empty list gives a mask of
  // 0, while leaving the field out keeps the component's own mask.
  if (f.has("cullingMask")) {
    f.field("cullingMask", layers);
    c.cullingMask = 0;
    for (const auto& name : layers) {
      int index = Layers::index(name);
      if (index < 0) f.fail("cullingMask: no free layer for \"" + name + "\"");
      c.cullingMask |= Layers::bit(index);
    }
  }
  f.choice("clearFlags", c.clearFlags,
           {{"Skybox", CameraClearFlags::Skybox},
            {"SolidColor", CameraClearFlags::SolidColor},
            {"Depth", CameraClearFlags::Depth},
            {"Nothing", CameraClearFlags::Nothing}});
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
  // Parts come in two forms. A binary value holds deferred text, which is kept unparsed behind a
  // shared pointer, so copies of the shape share one string. Ordinary JSON is parsed here, and an
  // error leaves before the material or the mesh is touched.
  if (const nlohmann::json* parts = f.take("parts"); parts && parts->is_binary()) {
    shape.partsText = std::make_shared<const std::string>(deferredText(*parts));
  } else if (parts) {
    std::string error;
    if (!readMeshParts(*parts, shape.parts, error)) {
      f.fail(error);
      return;
    }
  }
  // This is a reference, so the fields below change the renderer's own material directly.
  Material& m = r.material();
  std::string texture;
  f.field("color", m.color).field("texture", texture).field("transparent", m.transparent);
  f.field("unlit", m.unlit).field("tiling", m.tiling).field("castShadows", r.castShadows);
  // An empty or missing texture name leaves the material's texture as it was.
  if (!texture.empty()) {
    m.setTexture(texture);
    if (!m.texture) f.fail("texture \"" + texture + "\" not found");
  }
  // Has to run after the material's colour is read and before setMesh, because the paint travels
  // in the shape. Without the has() test, a colour the material already had would be taken for
  // paint.
  if (shape.kind == "carBody" && f.has("color")) {
    // The body is painted in the given colour; the surface colour stays white so that glass and
    // lamps keep theirs.
    shape.paint = m.color;
    m.color = Color::white();
  }
  std::string error;
  if (!r.setMesh(shape, error)) f.fail(error);
}

// The locals for colour and size start from the component's current values, since both are written
// back through the setters whatever the data contains.
void readText(TextMesh& t, FieldReader& f) {
  std::string text, anchor;
  Color color = t.color();
  float size = t.size();
  f.field("text", text).field("color", color).field("size", size).field("anchor", anchor);
  t.setText(text);
  t.setColor(color);
  // Written as a negated comparison so that NaN is refused as well: size <= 0 would be false for
  // it.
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
  using Kind = ParticleSystem::Kind;
  // The class defaults describe rain, so only snow needs a set of its own. Data with kind "snow"
  // and rate 500 ends with rate 500 and particle size 0.08.
  if (f.choice("kind", p.kind, {{"rain", Kind::Rain}, {"snow", Kind::Snow}}) &&
      p.kind == Kind::Snow) {
    // Snow's own defaults, which the fields below may still override.
    p.color = {1, 1, 1, 0.9f};
    p.particleSize = 0.08f;
    p.rate = 300;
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
    f.choice("kind", l.type,
             {{"directional", LightType::Directional}, {"point", LightType::Point}});
    f.field("color", l.color)
        .field("intensity", l.intensity)
        .field("range", l.range)
        .field("shadows", l.shadows);
    // The finite test is needed besides the comparison, because NaN < 0 is false and infinity is
    // not negative. An intensity of 0 is accepted, whereas a range of 0 is not.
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
    // The flag records that the data named an ambient colour, which the colour's value alone could
    // not tell.
    if (f.has("ambientColor")) {
      s.setAmbient = true;
      f.field("ambientColor", s.ambientColor);
    }
  });
  ComponentRegistry::add<TextMesh>("TextMesh", readText);
  ComponentRegistry::add<ParticleSystem>("ParticleSystem", readParticles);
}

}  // namespace engine
