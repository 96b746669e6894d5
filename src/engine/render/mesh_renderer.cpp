/*
 * Keeps the list of enabled renderers and turns shape descriptions into meshes as late as it can.
 * A description is checked first, then stored as a function in `source_`, which the first call of
 * mesh() runs and replaces with its result in `mesh_`. A heightfield is the exception: checking it
 * already builds it, so that mesh is set directly. Setting either a mesh or a source drops the
 * other, so the latest call decides what is drawn.
 */
#include "engine/render/mesh_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "engine/core/game_object.hpp"
#include "engine/core/json_parse.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/component_list.hpp"

namespace engine {

// The list holds plain pointers, so the destructor takes this one out as well, whether or not
// onDisable ran before.
MeshRenderer::~MeshRenderer() { ComponentList<MeshRenderer>::remove(this); }
void MeshRenderer::onEnable() { ComponentList<MeshRenderer>::add(this); }
void MeshRenderer::onDisable() { ComponentList<MeshRenderer>::remove(this); }

std::vector<MeshRenderer*> MeshRenderer::allRenderers() {
  std::vector<MeshRenderer*> out;
  for (auto* r : ComponentList<MeshRenderer>::all())
    if (r->isActiveAndEnabled()) out.push_back(r);
  return out;
}

// The reference points into `materials`, so adding to or replacing that vector can leave it
// dangling.
Material& MeshRenderer::material() {
  if (materials.empty()) materials.emplace_back();
  return materials.front();
}

namespace {

// Everything a description can get wrong apart from a heightfield's texture.
std::string checkParameters(const MeshShape& s) {
  // The finite test is needed because infinity would pass `v > 0`.
  auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  auto finiteVec = [](Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  // These limits apply whatever the kind, so a box with a zero radius is refused although it never
  // uses one. Zero is allowed in `size`, where a plane reads it as "use 10".
  if (!finiteVec(s.size) || s.size.x < 0 || s.size.y < 0 || s.size.z < 0 || !positive(s.radius) ||
      !positive(s.height) || !positive(s.width) || s.segments < 3 || s.segments > 256)
    return "mesh parameters must be positive (segments 3..256)";
  static const char* const kinds[] = {"box",  "cylinder",    "sphere",  "plane", "quad",
                                      "road", "heightfield", "carBody", "wheel", "parts"};
  if (std::find(std::begin(kinds), std::end(kinds), s.kind) == std::end(kinds))
    return "unknown mesh kind \"" + s.kind + "\"";
  // Parts held as text pass here unread; build() parses and checks them.
  if (s.kind == "parts") return s.partsText ? std::string() : checkMeshParts(s.parts);
  if (s.kind == "road") {
    if (s.points.size() < 2) return "a road needs at least two points";
    for (Vec3 p : s.points)
      if (!finiteVec(p)) return "road points must be finite";
  }
  return {};
}

}  // namespace

// Runs the parameter check itself, so it can be called without check() first.
std::shared_ptr<Mesh> MeshRenderer::build(const MeshShape& s, std::string& error) {
  error = checkParameters(s);
  if (!error.empty()) return nullptr;
  // The plain primitives are shared between renderers (scale comes from the transform).
  static std::map<std::string, std::shared_ptr<Mesh>> shared;
  // Makes the mesh on the first request for a key and keeps it in the static map from then on. The
  // kind is enough as a key because only default shapes come here. Changing a shared mesh changes
  // it for every renderer that holds it.
  auto sharedOf = [&](const std::string& key, auto make) {
    auto& slot = shared[key];
    if (!slot) slot = make();
    return slot;
  };
  if (s.kind == "box") {
    if (s.size == Vec3::one()) return sharedOf("box", [] { return Mesh::box(); });
    return Mesh::box(s.size);
  }
  if (s.kind == "cylinder") return Mesh::cylinder(s.radius, s.height, s.segments);
  if (s.kind == "sphere") {
    if (s.radius == 0.5f && s.segments == 24)
      return sharedOf("sphere", [] { return Mesh::sphere(); });
    // Two rings for every three segments, at least 2: 12 segments give 8 rings, 3 give 2.
    return Mesh::sphere(s.radius, s.segments, std::max(2, s.segments * 2 / 3));
  }
  // The default of 24 segments counts as "not set" and gives a single cell; 40 gives 40 cells a
  // side and 200 is cut to 64.
  if (s.kind == "plane")
    return Mesh::plane(s.size.x > 0 ? s.size.x : 10, s.size.z > 0 ? s.size.z : 10,
                       s.segments == 24 ? 1 : std::min(s.segments, 64));
  if (s.kind == "quad") {
    if (s.size == Vec3::one()) return sharedOf("quad", [] { return Mesh::quad(); });
    return Mesh::quad(s.size.x, s.size.y);
  }
  if (s.kind == "road") return Mesh::road(s.points, s.width, s.closed);
  if (s.kind == "heightfield") {
    const Texture* t = s.heightmap.empty() ? nullptr : Texture::load(s.heightmap);
    if (!t || t->pixels().empty()) {
      error = "heightfield needs a readable heightmap texture";
      return nullptr;
    }
    const auto& px = t->pixels();
    // Takes the first of each pixel's four channels and maps 0..255 to 0..1. In an image 4 rows
    // high, z = 0 reads row 3.
    std::vector<float> h(std::size_t(t->width()) * std::size_t(t->height()));
    // Image row 0 is the far edge (z = size.z).
    for (int z = 0; z < t->height(); ++z)
      for (int x = 0; x < t->width(); ++x)
        h[std::size_t(z) * std::size_t(t->width()) + std::size_t(x)] =
            px[(std::size_t(t->height() - 1 - z) * std::size_t(t->width()) + std::size_t(x)) * 4] /
            255.0f;
    return Mesh::heightfield(h, t->width(), t->height(), s.size);
  }
  if (s.kind == "carBody") {
    // A size of one is the field's default and stands for the stock body. carBody takes length,
    // width, height, hence the order z, x, y.
    Vec3 d = s.size == Vec3::one() ? Vec3{1.8f, 1.35f, 4.2f} : s.size;
    return Mesh::carBody(d.z, d.x, d.y, s.paint);
  }
  // The shape's general defaults, radius 0.5 and width 1, are swapped for the wheel's own 0.35 and
  // 0.25.
  if (s.kind == "wheel")
    return Mesh::wheel(s.radius == 0.5f ? 0.35f : s.radius, s.width == 1 ? 0.25f : s.width);
  if (s.kind == "parts") {
    if (!s.partsText) return buildMeshParts(s.parts);
    std::vector<MeshPart> parts;
    const std::optional<nlohmann::json> data = parseJson(*s.partsText);
    if (!data || !readMeshParts(*data, parts, error)) {
      // Fills in a message when parsing failed before readMeshParts could set one.
      if (error.empty()) error = "field \"parts\" is not valid JSON";
      return nullptr;
    }
    error = checkMeshParts(parts);
    return error.empty() ? buildMeshParts(parts) : nullptr;
  }
  return nullptr;  // not a kind checkParameters lets through
}

std::string MeshRenderer::check(const MeshShape& s, std::shared_ptr<Mesh>& built) {
  built = nullptr;
  std::string error;
  if (s.kind == "heightfield")
    built = build(s, error);
  else
    error = checkParameters(s);
  return error;
}

const std::shared_ptr<Mesh>& MeshRenderer::mesh() const {
  if (source_) {
    // The source is cleared before it runs, so it runs once even if it returns null: a failed
    // build is not tried again on the next call. Moving alone would not do, as it leaves a
    // std::function in an unspecified state.
    auto make = std::move(source_);
    source_ = nullptr;
    mesh_ = make();
  }
  return mesh_;
}

void MeshRenderer::setMesh(std::shared_ptr<Mesh> mesh) {
  // A source left pending would replace the new mesh at the next call of mesh().
  source_ = nullptr;
  mesh_ = std::move(mesh);
}

void MeshRenderer::setMeshSource(std::function<std::shared_ptr<Mesh>()> make) {
  mesh_ = nullptr;
  source_ = std::move(make);
}

bool MeshRenderer::setMesh(const MeshShape& shape, std::string& error) {
  std::shared_ptr<Mesh> built;
  error = check(shape, built);
  if (!error.empty()) return false;
  if (built) {
    setMesh(std::move(built));
    return true;
  }
  // The shape is captured by value because the build may come long after the caller's own is gone.
  // `this` serves only to name the object in the log.
  setMeshSource([this, shape] {
    std::string late;  // only parts held as text are left to check
    auto mesh = build(shape, late);
    if (!late.empty()) log::error("object \"" + gameObject().name() + "\": " + late);
    return mesh;
  });
  return true;
}

}  // namespace engine
