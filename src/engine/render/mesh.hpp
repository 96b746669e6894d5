#pragma once
// Triangle meshes and the procedural shapes the game is built from. Coordinates follow the
// engine: y up, z forward, x right (left-handed); triangles are wound so that they face the
// side their vertex normals point to.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {

struct Vertex {
  Vec3 position;
  Vec3 normal{0, 1, 0};
  Vec2 uv;
  Color color = Color::white();
};

struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class Mesh {
 public:
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;

  Bounds bounds() const { return bounds_; }
  // Call after changing vertices or indices: refreshes the bounds and tells renderers to upload.
  void changed();
  std::uint32_t revision() const { return revision_; }
  int triangleCount() const { return int(indices.size() / 3); }

  // Appends a triangle of existing vertices, ordered so that it faces the side the vertex
  // normals point to.
  void addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
  // Appends a flat quad a-b-c-d (in order around the edge) facing `normal`.
  void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color = Color::white());
  void append(const Mesh& other, Vec3 offset = {});

  // --- shapes (all centred on the origin unless said otherwise) ---
  static std::shared_ptr<Mesh> box(Vec3 size = Vec3::one());
  // Axis along y.
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2, int segments = 24);
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  // Horizontal, facing up, `subdivisions` cells a side.
  static std::shared_ptr<Mesh> plane(float width = 10, float depth = 10, int subdivisions = 1);
  // Vertical in x-y, facing -z (toward a camera looking along +z).
  static std::shared_ptr<Mesh> quad(float width = 1, float height = 1);
  // A flat road ribbon through the control points (a Catmull-Rom curve with `samplesPerSpan`
  // samples between two points), `width` wide, facing up; v runs along the road in units of
  // its width. Fewer than two points give an empty mesh.
  static std::shared_ptr<Mesh> road(const std::vector<Vec3>& points, float width,
                                    bool closed = false, int samplesPerSpan = 8);
  // A terrain grid from `heights` (cols × rows, row-major, 0..1) spanning size.x × size.z from
  // the origin, heights scaled by size.y. Bad sizes give an empty mesh.
  static std::shared_ptr<Mesh> heightfield(const std::vector<float>& heights, int cols, int rows,
                                           Vec3 size);
  // A car body `length` along z, `width` along x, standing on y = 0 (wheels are separate).
  static std::shared_ptr<Mesh> carBody(float length = 4.2f, float width = 1.8f,
                                       float height = 1.35f, Color paint = {0.8f, 0.1f, 0.1f, 1},
                                       Color glass = {0.15f, 0.2f, 0.25f, 1});
  // A wheel: a cylinder whose axle is x, with a dark tyre and a light hub.
  static std::shared_ptr<Mesh> wheel(float radius = 0.35f, float width = 0.25f, int segments = 20);

  // Renderer-owned GPU copy (released through the renderer when the mesh goes away).
  mutable std::shared_ptr<void> rendererData;

 private:
  Bounds bounds_;
  std::uint32_t revision_ = 0;
};

}  // namespace engine
