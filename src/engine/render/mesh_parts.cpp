/*
 * Turns a list of simple shapes into one mesh. readMeshParts converts JSON to MeshPart values and
 * ends by running checkMeshParts, so a list it accepts has passed the range checks too.
 * buildMeshParts then makes each shape at the origin, places and tints its vertices and appends
 * them to the merged mesh. It checks nothing itself, so a list made in code needs checkMeshParts
 * first: shapeOf takes an unknown name for a sphere, and cone divides by the height.
 */
#include "engine/render/mesh_parts.hpp"

#include <algorithm>
#include <cmath>

#include "engine/math/quat.hpp"

namespace engine {
namespace {

// Tests all three elements before writing, so a false return leaves `out` as it was.
bool vec3(const nlohmann::json& v, Vec3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& x : v)
    if (!x.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

bool color(const nlohmann::json& v, Color& out) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  for (const auto& x : v)
    if (!x.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
         v.size() == 4 ? v[3].get<float>() : 1.0f};
  return true;
}

// A cone standing on its base (centred on the origin like the cylinder), tip up, with its base.
std::shared_ptr<Mesh> cone(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>();
  const float hy = height * 0.5f;
  // Radius 0.5 and height 1 give 0.5; a wider, flatter cone has normals that point further up.
  const float slope = radius / height;  // the side's normal leans up by this much
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2 * kPi * float(i) / float(segments);
    const float a1 = 2 * kPi * float(i + 1) / float(segments);
    // The tip is repeated for each segment with the normal of that segment's middle, since one
    // shared tip vertex could hold only one normal.
    const float am = (a0 + a1) * 0.5f;
    auto normal = [&](float a) { return Vec3{std::cos(a), slope, std::sin(a)}.normalized(); };
    const auto b = std::uint32_t(m->vertices.size());
    m->vertices.push_back({{std::cos(a0) * radius, -hy, std::sin(a0) * radius}, normal(a0), {}});
    m->vertices.push_back({{std::cos(a1) * radius, -hy, std::sin(a1) * radius}, normal(a1), {}});
    m->vertices.push_back({{0, hy, 0}, normal(am), {}});
    m->addTriangle(b, b + 1, b + 2);
  }
  const auto centre = std::uint32_t(m->vertices.size());
  m->vertices.push_back({{0, -hy, 0}, {0, -1, 0}, {}});
  // One point more than there are segments: the last repeats the first, so that centre + 2 + i
  // still names a rim vertex in the last triangle.
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * kPi * float(i) / float(segments);
    m->vertices.push_back({{std::cos(a) * radius, -hy, std::sin(a) * radius}, {0, -1, 0}, {}});
  }
  for (int i = 0; i < segments; ++i)
    m->addTriangle(centre, centre + 1 + std::uint32_t(i), centre + 2 + std::uint32_t(i));
  return m;
}

std::shared_ptr<Mesh> shapeOf(const MeshPart& p) {
  if (p.shape == "box") return Mesh::box(p.size);
  if (p.shape == "cylinder") return Mesh::cylinder(p.radius, p.height, p.segments);
  if (p.shape == "cone") return cone(p.radius, p.height, p.segments);
  // Half as many rings as segments, but at least 2: 8 segments give 4 rings, while 3 would give 1
  // and are raised to 2.
  return Mesh::sphere(p.radius, p.segments, std::max(2, p.segments / 2));
}

}  // namespace

bool readMeshParts(const nlohmann::json& parts, std::vector<MeshPart>& out, std::string& error) {
  // After a failure `out` may still hold the parts read before the bad one.
  out.clear();
  if (!parts.is_array()) {
    error = "field \"parts\" must be an array";
    return false;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& j = parts[i];
    auto bad = [&](const std::string& what) {
      error = "parts[" + std::to_string(i) + "] " + what;
      return false;
    };
    if (!j.is_object()) return bad("is not an object");
    MeshPart p;
    // Walking the members that are present, rather than looking up known names, is what lets a
    // misspelt one be reported. Absent members keep the MeshPart defaults.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto& v = it.value();
      bool ok;
      if (key == "shape")
        ok = v.is_string() && (p.shape = v.get<std::string>(), true);
      else if (key == "position")
        ok = vec3(v, p.position);
      else if (key == "rotation")
        ok = vec3(v, p.rotation);
      else if (key == "scale")
        ok = vec3(v, p.scale);
      else if (key == "size")
        ok = vec3(v, p.size);
      else if (key == "radius")
        ok = v.is_number() && (p.radius = v.get<float>(), true);
      else if (key == "height")
        ok = v.is_number() && (p.height = v.get<float>(), true);
      else if (key == "segments")
        ok = v.is_number_integer() && (p.segments = v.get<int>(), true);
      else if (key == "color")
        ok = color(v, p.color);
      else
        return bad("has an unknown member \"" + key + "\"");
      if (!ok) return bad("member \"" + key + "\" has a bad value");
    }
    out.push_back(p);
  }
  error = checkMeshParts(out);
  return error.empty();
}

std::string checkMeshParts(const std::vector<MeshPart>& parts) {
  if (parts.empty()) return "a parts mesh needs at least one part";
  if (parts.size() > kMaxMeshParts)
    return "a parts mesh holds at most " + std::to_string(kMaxMeshParts) + " parts";
  auto finite = [](Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const MeshPart& p = parts[i];
    const std::string at = "parts[" + std::to_string(i) + "] ";
    if (p.shape != "box" && p.shape != "cylinder" && p.shape != "cone" && p.shape != "sphere")
      return at + "has an unknown shape \"" + p.shape + "\" (box, cylinder, cone, sphere)";
    if (!finite(p.position) || !finite(p.rotation) || !finite(p.scale) || !finite(p.size))
      return at + "must be finite";
    // The form !(x > 0) also catches NaN. The limits apply whatever the shape is, so a box with
    // radius 0 is refused too.
    if (!(p.radius > 0) || !(p.height > 0) || p.size.x < 0 || p.size.y < 0 || p.size.z < 0 ||
        p.segments < 3 || p.segments > 64 || !std::isfinite(p.radius) || !std::isfinite(p.height))
      return at + "needs positive sizes (segments 3..64)";
  }
  return {};
}

std::shared_ptr<Mesh> buildMeshParts(const std::vector<MeshPart>& parts) {
  auto merged = std::make_shared<Mesh>();
  for (const MeshPart& p : parts) {
    const std::shared_ptr<Mesh> piece = shapeOf(p);
    const Quat turn = Quat::euler(p.rotation);
    // Normals scale by the inverse: with scale (2, 1, 1) a normal (0.71, 0.71, 0) becomes (0.35,
    // 0.71, 0), then (0.45, 0.89, 0) once normalized. A zero scale gives 0 here instead of a
    // division by zero.
    const Vec3 inverse{p.scale.x != 0 ? 1 / p.scale.x : 0, p.scale.y != 0 ? 1 / p.scale.y : 0,
                       p.scale.z != 0 ? 1 / p.scale.z : 0};
    const auto base = std::uint32_t(merged->vertices.size());
    for (Vertex v : piece->vertices) {
      v.position = p.position + turn * engine::scale(v.position, p.scale);
      // Normals of a stretched shape lean against the stretch.
      v.normal = (turn * engine::scale(v.normal, inverse)).normalized();
      v.color = {v.color.r * p.color.r, v.color.g * p.color.g, v.color.b * p.color.b,
                 v.color.a * p.color.a};
      merged->vertices.push_back(v);
    }
    // Piece indices count from 0, so they shift by the vertices already merged: after a first
    // piece of 24 vertices, index 0 of the second becomes 24.
    for (auto i : piece->indices) merged->indices.push_back(base + i);
  }
  merged->changed();
  return merged;
}

}  // namespace engine
