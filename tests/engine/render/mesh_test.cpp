/*
 * Checks generated meshes by their geometry instead of by full vertex lists: winding against
 * normals, overall size, the edges of road ribbons, and empty results for unusable input. One
 * winding helper serves the solid shapes, the flat ones, the terrain and the text quads alike,
 * since they are all indexed triangle lists.
 */
#include "engine/render/mesh.hpp"

#include <gtest/gtest.h>

#include "engine/render/font_atlas.hpp"

namespace engine {
namespace {

// Every triangle must face the side its normals point to (counter-clockwise as seen from there in
// this left-handed frame), or back-face culling would drop the visible side.
void expectWoundByNormals(const Mesh& m, const char* what) {
  // A count that is not a multiple of three would make the loop read past the end. A failed ASSERT
  // leaves only this helper, so the calling test carries on.
  ASSERT_EQ(m.indices.size() % 3, 0u) << what;
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                 &c = m.vertices[m.indices[i + 2]];
    // For a correct triangle this cross product points away from the normals. With corners
    // (0,0,0), (1,0,0), (0,1,0) it is (0,0,1), while the normal is (0,0,-1), giving a dot product
    // of -1. Summing the three normals also covers smooth shapes, whose corners differ.
    Vec3 face = cross(b.position - a.position, c.position - a.position);
    if (face.lengthSquared() < 1e-12f) continue;  // degenerate sliver at a pole
    ASSERT_LE(dot(face, a.normal + b.normal + c.normal), 0) << what << " triangle " << i / 3;
  }
}

TEST(Mesh, ClosedShapesFaceOutwardAndFitTheirSize) {
  struct Case {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    // Full extents, not half sizes: radius 0.5 and height 2 give 1 by 2 by 1. The wheel's axle
    // runs along x, so its width of 0.25 is there and its diameter of 0.7 is in y and z.
    Vec3 size;
  } cases[] = {
      {"box", Mesh::box({2, 3, 4}), {2, 3, 4}},
      {"cylinder", Mesh::cylinder(0.5f, 2, 16), {1, 2, 1}},
      {"sphere", Mesh::sphere(1, 16, 8), {2, 2, 2}},
      {"wheel", Mesh::wheel(0.35f, 0.25f), {0.25f, 0.7f, 0.7f}},
  };
  for (const auto& c : cases) {
    expectWoundByNormals(*c.mesh, c.name);
    Vec3 s = c.mesh->bounds().size();
    EXPECT_NEAR(s.x, c.size.x, 1e-3f) << c.name;
    EXPECT_NEAR(s.y, c.size.y, 1e-3f) << c.name;
    EXPECT_NEAR(s.z, c.size.z, 1e-3f) << c.name;
    if (std::string(c.name) == "wheel") continue;  // its hub faces sit inside the tyre
    // No normal may lean towards the centre of the bounds. This is a valid test for outward
    // normals because these shapes are convex.
    for (const auto& v : c.mesh->vertices)
      ASSERT_GE(dot(v.normal, v.position - c.mesh->bounds().center()), -1e-4f) << c.name;
  }
}

TEST(Mesh, FlatShapesFaceTheirSide) {
  auto plane = Mesh::plane(10, 6, 3);
  expectWoundByNormals(*plane, "plane");
  // Three by three cells of two triangles each make 18.
  EXPECT_EQ(plane->triangleCount(), 18);
  auto quad = Mesh::quad(2, 1);
  expectWoundByNormals(*quad, "quad");
  EXPECT_EQ(quad->vertices[0].normal, (Vec3{0, 0, -1}));
  auto car = Mesh::carBody(4, 2, 1.4f);
  expectWoundByNormals(*car, "carBody");
  EXPECT_NEAR(car->bounds().size().z, 4.01f, 0.02f);
  EXPECT_LE(car->bounds().max.y, 1.4f + 1e-4f);
  EXPECT_GT(car->bounds().min.y, 0);  // the wheels carry it
}

TEST(Mesh, RoadRibbonFollowsThePointsAtItsWidth) {
  auto road = Mesh::road({{0, 0, 0}, {0, 0, 10}, {10, 0, 20}}, 4);
  expectWoundByNormals(*road, "road");
  ASSERT_GE(road->vertices.size(), 4u);
  // The first pair straddles the first point, `width` apart, across the direction of travel.
  Vec3 l = road->vertices[0].position, r = road->vertices[1].position;
  EXPECT_NEAR(distance(l, r), 4, 1e-4f);
  EXPECT_NEAR(l.x, -2, 0.02f);  // the curve already bends a little at its start
  EXPECT_NEAR(r.x, 2, 0.02f);
  // Vertices come in left and right pairs, so the average of the last two is the end of the centre
  // line.
  Vec3 endMid =
      (road->vertices[road->vertices.size() - 2].position + road->vertices.back().position) * 0.5f;
  EXPECT_NEAR(distance(endMid, {10, 0, 20}), 0, 1e-3f);
  // v grows along the road.
  EXPECT_GT(road->vertices.back().uv.y, road->vertices[0].uv.y);

  // A single point or a zero width still returns a mesh object, only without triangles.
  EXPECT_TRUE(Mesh::road({{0, 0, 0}}, 4)->indices.empty());
  EXPECT_TRUE(Mesh::road({{0, 0, 0}, {1, 0, 0}}, 0)->indices.empty());
  // The closing flag makes the ribbon end on a pair at the same place as its first, so the second
  // last vertex meets vertex 0.
  auto loop = Mesh::road({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, 2, true);
  expectWoundByNormals(*loop, "closed road");
  EXPECT_NEAR(
      distance(loop->vertices.front().position, loop->vertices[loop->vertices.size() - 2].position),
      0, 1e-3f);
}

TEST(Mesh, HeightfieldScalesHeightsAndRejectsBadSizes) {
  // Samples run along x first, three per row, and are fractions of the height 10. Index 2 is
  // column 2 of row 0 with height 1, giving (20, 10, 0); index 4 is column 1 of row 1, giving (10,
  // 0, 5).
  std::vector<float> h = {0, 0.5f, 1, 0, 0, 0};
  auto m = Mesh::heightfield(h, 3, 2, {20, 10, 5});
  expectWoundByNormals(*m, "heightfield");
  EXPECT_EQ(m->vertices.size(), 6u);
  EXPECT_EQ(m->vertices[2].position, (Vec3{20, 10, 0}));
  EXPECT_EQ(m->vertices[4].position, (Vec3{10, 0, 5}));
  // 4 by 2 needs eight samples and only six are given.
  EXPECT_TRUE(Mesh::heightfield(h, 4, 2, {1, 1, 1})->vertices.empty());
  EXPECT_TRUE(Mesh::heightfield({}, 0, 0, {1, 1, 1})->vertices.empty());
}

TEST(FontAtlas, TextIsLaidOutByAnchorAndLines) {
  const FontAtlas* atlas = FontAtlas::get();
  if (!atlas) GTEST_SKIP() << "no DejaVu Sans font (fonts-dejavu-core)";
  Mesh centred, left;
  atlas->buildText(centred, "Ab", 1, TextAnchor::MiddleCenter, Color::white());
  atlas->buildText(left, "Ab\nAb", 1, TextAnchor::UpperLeft, Color::white());
  // Two glyphs, each a quad of two triangles.
  EXPECT_EQ(centred.triangleCount(), 4);
  expectWoundByNormals(centred, "text");
  Bounds b = centred.bounds();
  EXPECT_NEAR(b.center().x, 0, 0.05f);
  EXPECT_GT(b.size().y, 0.5f);
  EXPECT_LT(b.size().y, 1.0f);
  Bounds lb = left.bounds();
  EXPECT_GE(lb.min.x, -0.01f);
  EXPECT_LE(lb.max.y, 0.01f);
  EXPECT_LT(lb.min.y, -1.5f);  // two lines go down
  // C3 A9 is the two-byte UTF-8 form of U+00E9. FF can never occur in UTF-8, so it decodes to the
  // replacement character U+FFFD.
  EXPECT_EQ(decodeUtf8("a\xC3\xA9\xFF"), (std::vector<std::uint32_t>{'a', 0xE9, 0xFFFD}));
}

}  // namespace
}  // namespace engine
