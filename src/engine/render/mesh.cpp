/*
 * Builds triangle meshes in memory: basic solids, planes, roads, terrain, and a simple car body
 * and wheel. The builders append vertices with their normals first and then index them through
 * addTriangle, which chooses the winding from those normals, so a builder may list corners in
 * either direction. They finish with changed(), which refreshes the bounds and raises the
 * revision. The append helpers do not do this, so code that edits a mesh directly has to call
 * changed() when it is done.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

Vec3 faceCross(Vec3 a, Vec3 b, Vec3 c) { return cross(b - a, c - a); }

// In this left-handed frame a triangle is seen front-on (counter-clockwise on screen) when its
// right-handed cross product points away from the viewer, i.e. against its normal.
bool facesNormal(Vec3 a, Vec3 b, Vec3 c, Vec3 n) { return dot(faceCross(a, b, c), n) <= 0; }

}  // namespace

// Recomputes the bounds from scratch over all vertices, then raises the revision even if nothing
// moved. An empty mesh gets default bounds, since there is no first vertex to start from.
void Mesh::changed() {
  if (vertices.empty()) {
    bounds_ = {};
  } else {
    Vec3 lo = vertices[0].position, hi = lo;
    for (const auto& v : vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
            std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
            std::max(hi.z, v.position.z)};
    }
    bounds_ = {lo, hi};
  }
  ++revision_;
}

// The three vertices must already be stored, normals included. Their summed normal decides which
// way the triangle faces, and b and c are swapped if the given order faces the other way. A zero
// result, as from a triangle without area, keeps the given order.
void Mesh::addTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const Vertex &va = vertices[a], &vb = vertices[b], &vc = vertices[c];
  Vec3 n = va.normal + vb.normal + vc.normal;
  if (facesNormal(va.position, vb.position, vc.position, n))
    indices.insert(indices.end(), {a, b, c});
  else
    indices.insert(indices.end(), {a, c, b});
}

// The corners must run around the edge, because the quad is split along a-c. Four new vertices are
// added each time instead of sharing old ones, so neighbouring faces keep separate normals and
// hard edges.
void Mesh::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color) {
  auto base = std::uint32_t(vertices.size());
  vertices.push_back({a, normal, {0, 0}, color});
  vertices.push_back({b, normal, {1, 0}, color});
  vertices.push_back({c, normal, {1, 1}, color});
  vertices.push_back({d, normal, {0, 1}, color});
  addTriangle(base, base + 1, base + 2);
  addTriangle(base, base + 2, base + 3);
}

// Takes the vertex count before adding, then shifts the copied indices by it: with 24 vertices
// already here, index 3 becomes 27. A pure offset leaves the normals valid. The other mesh must
// not be this one, as the loops read its arrays while growing these.
void Mesh::append(const Mesh& other, Vec3 offset) {
  auto base = std::uint32_t(vertices.size());
  for (Vertex v : other.vertices) {
    v.position += offset;
    vertices.push_back(v);
  }
  for (auto i : other.indices) indices.push_back(base + i);
}

std::shared_ptr<Mesh> Mesh::box(Vec3 s) {
  auto m = std::make_shared<Mesh>();
  Vec3 h = s * 0.5f;
  // Takes signs and scales them by the half size: for a 2 x 1 x 4 box, corner(1, -1, 1) is (1,
  // -0.5, 2).
  auto corner = [&](float x, float y, float z) { return Vec3{x * h.x, y * h.y, z * h.z}; };
  m->addQuad(corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), corner(1, -1, 1), {1, 0, 0});
  m->addQuad(corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1), corner(-1, -1, -1),
             {-1, 0, 0});
  m->addQuad(corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1), {0, 1, 0});
  m->addQuad(corner(-1, -1, 1), corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1),
             {0, -1, 0});
  m->addQuad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), {0, 0, 1});
  m->addQuad(corner(1, -1, -1), corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1),
             {0, 0, -1});
  m->changed();
  return m;
}

// The wall has one more column than segments, because the seam needs two vertices at the same
// place with u = 0 and u = 1. The caps have their own rim vertices, since their normals point
// along y and not outwards. With 8 segments that makes 18 wall vertices and 10 for each cap.
std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::clamp(segments, 3, 256);
  float hy = height * 0.5f;
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * float(i) / float(segments);
    Vec3 n{std::cos(a), 0, std::sin(a)};
    float u = float(i) / float(segments);
    m->vertices.push_back({{n.x * radius, -hy, n.z * radius}, n, {u, 0}});
    m->vertices.push_back({{n.x * radius, hy, n.z * radius}, n, {u, 1}});
  }
  for (int i = 0; i < segments; ++i) {
    // Column i holds its bottom vertex at 2i and its top one at 2i + 1, so b + 2 and b + 3 are the
    // next column.
    auto b = std::uint32_t(i * 2);
    m->addTriangle(b, b + 1, b + 3);
    m->addTriangle(b, b + 3, b + 2);
  }
  for (float side : {-1.0f, 1.0f}) {
    auto centre = std::uint32_t(m->vertices.size());
    Vec3 n{0, side, 0};
    m->vertices.push_back({{0, side * hy, 0}, n, {0.5f, 0.5f}});
    for (int i = 0; i <= segments; ++i) {
      float a = 2 * kPi * float(i) / float(segments);
      m->vertices.push_back({{std::cos(a) * radius, side * hy, std::sin(a) * radius},
                             n,
                             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}});
    }
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i)  // segments is clamped above
      m->addTriangle(centre, centre + 1 + i, centre + 2 + i);
  }
  m->changed();
  return m;
}

// Rows run from the bottom pole (phi = 0, y = -radius) to the top one, and each repeats its first
// position at the end so that u can reach 1.
std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
  auto m = std::make_shared<Mesh>();
  segments = std::clamp(segments, 3, 256);
  rings = std::clamp(rings, 2, 256);
  for (int r = 0; r <= rings; ++r) {
    float phi = kPi * float(r) / float(rings);
    for (int s = 0; s <= segments; ++s) {
      float th = 2 * kPi * float(s) / float(segments);
      Vec3 n{std::sin(phi) * std::cos(th), -std::cos(phi), std::sin(phi) * std::sin(th)};
      m->vertices.push_back({n * radius, n, {float(s) / float(segments), float(r) / float(rings)}});
    }
  }
  auto row = std::uint32_t(segments + 1);
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      auto a = std::uint32_t(r) * row + std::uint32_t(s);
      // All vertices of a pole row share one position, so the triangle with two corners there
      // would have no area. Skipping it in the first and last rows leaves 2 * segments * (rings -
      // 1) triangles: 48 for 8 segments and 4 rings.
      if (r > 0) m->addTriangle(a, a + 1, a + row + 1);
      if (r < rings - 1) m->addTriangle(a, a + row + 1, a + row);
    }
  m->changed();
  return m;
}

// Centred on the origin, facing up. Each side has one more vertex than cells: 2 subdivisions give
// 9 vertices and 8 triangles.
std::shared_ptr<Mesh> Mesh::plane(float width, float depth, int subdivisions) {
  auto m = std::make_shared<Mesh>();
  int n = std::clamp(subdivisions, 1, 512);
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      float u = float(x) / float(n), v = float(z) / float(n);
      m->vertices.push_back({{(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v}});
    }
  auto row = std::uint32_t(n + 1);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      auto a = std::uint32_t(z) * row + std::uint32_t(x);
      m->addTriangle(a, a + 1, a + row + 1);
      m->addTriangle(a, a + row + 1, a + row);
    }
  m->changed();
  return m;
}

// Faces -z, so it is seen from the front by a viewer looking along +z.
std::shared_ptr<Mesh> Mesh::quad(float width, float height) {
  auto m = std::make_shared<Mesh>();
  float hx = width * 0.5f, hy = height * 0.5f;
  m->addQuad({-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}, {0, 0, -1});
  m->changed();
  return m;
}

std::shared_ptr<Mesh> Mesh::road(const std::vector<Vec3>& points, float width, bool closed,
                                 int samplesPerSpan) {
  auto m = std::make_shared<Mesh>();
  int n = int(points.size());
  // Written as a negation so that a NaN width is rejected along with zero and negative ones. The
  // result is then an empty mesh, not null.
  if (n < 2 || !(width > 0)) {
    m->changed();
    return m;
  }
  samplesPerSpan = std::clamp(samplesPerSpan, 1, 64);
  // Lets the spline ask for neighbours beyond the ends. A closed road wraps, with the extra + n
  // making negatives work: for n = 5, index -1 gives 4. An open road repeats its end points.
  auto at = [&](int i) {
    if (closed) return points[std::size_t(((i % n) + n) % n)];
    return points[std::size_t(std::clamp(i, 0, n - 1))];
  };
  // Catmull-Rom samples through the control points.
  std::vector<Vec3> curve;
  int spans = closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    Vec3 p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    for (int s = 0; s < samplesPerSpan; ++s) {
      // t starts at 0, which yields p1 exactly, and stops short of 1, because that point is the
      // first sample of the next span.
      float t = float(s) / float(samplesPerSpan), t2 = t * t, t3 = t2 * t;
      curve.push_back((p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                       (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                      0.5f);
    }
  }
  // Adds the end that the loop left out. A closed road repeats its first sample so that the last
  // cross-section can have its own v: 4 points at 8 samples per span give 33 samples.
  curve.push_back(closed ? curve.front() : points.back());
  float half = width * 0.5f, along = 0;
  int count = int(curve.size());
  for (int i = 0; i < count; ++i) {
    Vec3 prev = curve[std::size_t(std::max(i - 1, 0))],
         next = curve[std::size_t(std::min(i + 1, count - 1))];
    // The first and last samples are the same place, so both take their direction across the seam.
    // The edges of the road would otherwise not meet there.
    if (closed && (i == 0 || i == count - 1)) {
      prev = curve[std::size_t(count - 2)];
      next = curve[1];
    }
    Vec3 tangent = next - prev;
    // Dropping the slope keeps the cross-section level.
    tangent.y = 0;
    tangent = tangent.normalized();
    // Neighbours that coincide, or lie straight above each other, leave no horizontal direction;
    // without a substitute the two edges would collapse onto the centre line.
    if (tangent == Vec3{}) tangent = {0, 0, 1};
    Vec3 right = cross(Vec3::up(), tangent).normalized();
    if (i > 0) along += distance(curve[std::size_t(i)], curve[std::size_t(i - 1)]);
    // Dividing by the width keeps the texture's proportions: 25 units along a road 10 wide gives v
    // = 2.5.
    float v = along / width;
    m->vertices.push_back({curve[std::size_t(i)] - right * half, {0, 1, 0}, {0, v}});
    m->vertices.push_back({curve[std::size_t(i)] + right * half, {0, 1, 0}, {1, v}});
  }
  for (int i = 0; i + 1 < count; ++i) {
    auto a = std::uint32_t(i * 2);
    m->addTriangle(a, a + 1, a + 3);
    m->addTriangle(a, a + 3, a + 2);
  }
  m->changed();
  return m;
}

// Heights are stored row by row along x and scaled by size.y. The grid starts at the origin and
// extends to size.x and size.z, unlike plane, which is centred. Both of those sizes must be
// nonzero because the normals divide by the cell size. Fewer than 2 rows or columns, or a height
// count that does not match, gives an empty mesh.
std::shared_ptr<Mesh> Mesh::heightfield(const std::vector<float>& heights, int cols, int rows,
                                        Vec3 size) {
  auto m = std::make_shared<Mesh>();
  if (cols < 2 || rows < 2 || heights.size() != std::size_t(cols) * std::size_t(rows)) {
    m->changed();
    return m;
  }
  float dx = size.x / float(cols - 1), dz = size.z / float(rows - 1);
  // Clamping lets the normal calculation ask for neighbours outside the grid at its borders.
  auto h = [&](int x, int z) {
    x = std::clamp(x, 0, cols - 1);
    z = std::clamp(z, 0, rows - 1);
    return heights[std::size_t(z) * std::size_t(cols) + std::size_t(x)] * size.y;
  };
  for (int z = 0; z < rows; ++z)
    for (int x = 0; x < cols; ++x) {
      // The normal leans downhill: ground rising by 1 per unit of x gives (-1, 1, 0) before
      // normalizing, and level ground gives straight up.
      Vec3 n =
          Vec3{(h(x - 1, z) - h(x + 1, z)) / (2 * dx), 1, (h(x, z - 1) - h(x, z + 1)) / (2 * dz)}
              .normalized();
      m->vertices.push_back({{float(x) * dx, h(x, z), float(z) * dz},
                             n,
                             {float(x) / float(cols - 1), float(z) / float(rows - 1)}});
    }
  for (int z = 0; z + 1 < rows; ++z)
    for (int x = 0; x + 1 < cols; ++x) {
      auto a = std::uint32_t(z * cols + x), c = std::uint32_t(cols);
      m->addTriangle(a, a + 1, a + c + 1);
      m->addTriangle(a, a + c + 1, a + c);
    }
  m->changed();
  return m;
}

namespace {

// A convex block from its 8 corners (bottom four then top four, each in order -x-z, +x-z, +x+z,
// -x+z), with flat faces.
void addBlock(Mesh& m, const Vec3 c[8], Color color) {
  // The mean of the corners lies inside a convex block, so a face normal pointing towards it is
  // known to be reversed and is flipped below.
  Vec3 centre{};
  for (int i = 0; i < 8; ++i) centre += c[i];
  centre = centre / 8.0f;
  const int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& f : faces) {
    Vec3 a = c[f[0]], b = c[f[1]], cc = c[f[2]], d = c[f[3]];
    Vec3 n = cross(b - a, d - a).normalized();
    // If d coincides with a, the two edges at a give no normal, so those at b are tried.
    if (n == Vec3{}) n = cross(cc - b, a - b).normalized();
    Vec3 mid = (a + b + cc + d) * 0.25f;
    if (dot(n, mid - centre) < 0) n = -n;
    m.addQuad(a, b, cc, d, n, color);
  }
}

}  // namespace

// Length runs along z with the front at +z, and y = 0 is the ground, which leaves the body raised
// by the sill height. At height 1.5 the sill is at 0.3 and the belt line, where the cabin begins,
// at 0.825.
std::shared_ptr<Mesh> Mesh::carBody(float length, float width, float height, Color paint,
                                    Color glass) {
  auto m = std::make_shared<Mesh>();
  float hl = length * 0.5f, hw = width * 0.5f;
  float sill = height * 0.2f, belt = height * 0.55f;
  // Lower body with a sloped nose and tail.
  Vec3 lower[8] = {{-hw, sill, -hl},      {hw, sill, -hl},          {hw, sill, hl},
                   {-hw, sill, hl},       {-hw, belt, -hl * 0.95f}, {hw, belt, -hl * 0.95f},
                   {hw, belt, hl * 0.9f}, {-hw, belt, hl * 0.9f}};
  addBlock(*m, lower, paint);
  // Cabin: glass block, narrower at the roof, set a little behind the middle.
  float cw = hw * 0.9f, rw = hw * 0.75f;
  Vec3 cabin[8] = {{-cw, belt, -hl * 0.55f},
                   {cw, belt, -hl * 0.55f},
                   {cw, belt, hl * 0.35f},
                   {-cw, belt, hl * 0.35f},
                   {-rw, height * 0.97f, -hl * 0.35f},
                   {rw, height * 0.97f, -hl * 0.35f},
                   {rw, height * 0.97f, hl * 0.05f},
                   {-rw, height * 0.97f, hl * 0.05f}};
  addBlock(*m, cabin, glass);
  // Roof panel in paint colour, just over the glass.
  Vec3 roof[8] = {{-rw, height * 0.96f, -hl * 0.34f}, {rw, height * 0.96f, -hl * 0.34f},
                  {rw, height * 0.96f, hl * 0.04f},   {-rw, height * 0.96f, hl * 0.04f},
                  {-rw, height, -hl * 0.33f},         {rw, height, -hl * 0.33f},
                  {rw, height, hl * 0.03f},           {-rw, height, hl * 0.03f}};
  // The panel starts at 0.96 of the height, below the glass top at 0.97, so no gap shows between
  // them.
  addBlock(*m, roof, paint);
  // Head and tail lights.
  Color head{1, 0.95f, 0.7f, 1}, tail{0.9f, 0.05f, 0.05f, 1};
  for (float side : {-1.0f, 1.0f}) {
    float x0 = side * hw * 0.85f, x1 = side * hw * 0.55f;
    // The 0.005 offset holds the lights in front of the bodywork. Mirroring reverses the corner
    // order on one side, which addTriangle corrects from the normal.
    m->addQuad({x0, belt * 0.8f, hl + 0.005f}, {x1, belt * 0.8f, hl + 0.005f},
               {x1, belt * 0.95f, hl * 0.93f + 0.005f}, {x0, belt * 0.95f, hl * 0.93f + 0.005f},
               {0, 0, 1}, head);
    m->addQuad({x0, belt * 0.8f, -hl - 0.005f}, {x1, belt * 0.8f, -hl - 0.005f},
               {x1, belt * 0.95f, -hl * 0.98f - 0.005f}, {x0, belt * 0.95f, -hl * 0.98f - 0.005f},
               {0, 0, -1}, tail);
  }
  m->changed();
  return m;
}

// The axle runs along x through the origin. Tread normals point straight out from it, so the tread
// shades as round although each segment has its own four vertices.
std::shared_ptr<Mesh> Mesh::wheel(float radius, float width, int segments) {
  auto m = std::make_shared<Mesh>();
  segments = std::clamp(segments, 6, 128);
  Color tyre{0.08f, 0.08f, 0.08f, 1}, hub{0.75f, 0.75f, 0.78f, 1};
  float hx = width * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
    Vec3 n0{0, std::sin(a0), std::cos(a0)}, n1{0, std::sin(a1), std::cos(a1)};
    auto base = std::uint32_t(m->vertices.size());
    m->vertices.push_back({Vec3{-hx, 0, 0} + n0 * radius, n0, {0, 0}, tyre});
    m->vertices.push_back({Vec3{hx, 0, 0} + n0 * radius, n0, {1, 0}, tyre});
    m->vertices.push_back({Vec3{hx, 0, 0} + n1 * radius, n1, {1, 1}, tyre});
    m->vertices.push_back({Vec3{-hx, 0, 0} + n1 * radius, n1, {0, 1}, tyre});
    m->addTriangle(base, base + 1, base + 2);
    m->addTriangle(base, base + 2, base + 3);
  }
  for (float side : {-1.0f, 1.0f}) {
    Vec3 n{side, 0, 0};
    auto centre = std::uint32_t(m->vertices.size());
    m->vertices.push_back({{side * hx, 0, 0}, n, {0.5f, 0.5f}, hub});
    for (int i = 0; i <= segments; ++i) {
      float a = 2 * kPi * float(i) / float(segments);
      // Alternate spokes: hub colour inside, tyre colour at the rim.
      Color c = (i % 4 < 2) ? hub : Color{0.3f, 0.3f, 0.32f, 1};
      m->vertices.push_back(
          {{side * hx, std::sin(a) * radius * 0.7f, std::cos(a) * radius * 0.7f}, n, {0, 0}, c});
    }
    for (std::uint32_t i = 0; i < std::uint32_t(segments); ++i)  // segments is clamped above
      m->addTriangle(centre, centre + 1 + i, centre + 2 + i);
    // Tyre sidewall ring.
    for (int i = 0; i < segments; ++i) {
      float a0 = 2 * kPi * float(i) / float(segments),
            a1 = 2 * kPi * float(i + 1) / float(segments);
      // Gives the point at an angle and radius on this side's face. The ring starts at 0.7 of the
      // radius, where the hub disc ends, so the two share a plane without overlapping.
      auto q = [&](float a, float r) { return Vec3{side * hx, std::sin(a) * r, std::cos(a) * r}; };
      m->addQuad(q(a0, radius * 0.7f), q(a1, radius * 0.7f), q(a1, radius), q(a0, radius), n, tyre);
    }
  }
  m->changed();
  return m;
}

}  // namespace engine
