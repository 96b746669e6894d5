/*
 * These tests run road shapes through sampleRoad and hand the resulting samples to buildRoadMesh,
 * then compare both stages with values worked out by hand. Samples carry a position, a
 * forward/right/up frame, a distance and a bank angle; the mesh is laid across them in vertex
 * rows. The same samples must go to both stages, since the expected vertex and index counts follow
 * from the number of samples. Inputs with too few distinct points must give empty results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/road/road_geometry.hpp"

using namespace engine;

namespace {
void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(RoadGeometry, CatmullRomPassesThroughItsInnerPoints) {
  Vec3 p0{0, 0, 0}, p1{1, 2, 0}, p2{3, 1, 4}, p3{5, 0, 5};
  // The parameter runs from p1 to p2 only; p0 and p3 merely shape the tangents, so 0 and 1 must
  // land on the inner points.
  expectNear(catmullRom(p0, p1, p2, p3, 0), p1);
  expectNear(catmullRom(p0, p1, p2, p3, 1), p2);
  // On a straight, evenly spaced line the curve is the line itself.
  expectNear(catmullRom({0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, 0.5f), {0, 0, 1.5f});
}

TEST(RoadGeometry, StraightRoadSamplesEvenlyAndMeshSpansTheWidth) {
  RoadShape s;
  s.points = {{0, 0, 0}, {0, 0, 100}};
  s.width = 10;
  s.spacing = 5;
  auto samples = sampleRoad(s);
  // 100 m at 5 m spacing is 20 spans, and both ends are sampled, hence 21.
  ASSERT_EQ(samples.size(), 21u);
  EXPECT_NEAR(samples.back().distance, 100, 1e-2);
  for (const auto& smp : samples) {
    expectNear(smp.forward, {0, 0, 1});
    expectNear(smp.right, {1, 0, 0});
    expectNear(smp.up, {0, 1, 0});
  }
  RoadMesh m = buildRoadMesh(s, samples);
  // Two vertices per sample, left then right, and two triangles per span: 20 spans x 6 indices.
  ASSERT_EQ(m.vertices.size(), 42u);
  EXPECT_EQ(m.indices.size(), 20u * 6u);
  expectNear(m.vertices[0], {-5, 0, 0});
  expectNear(m.vertices[1], {5, 0, 0});
  // Every triangle faces up.
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
         c = m.vertices[m.indices[i + 2]];
    EXPECT_GT(cross(b - a, c - a).y, 0) << "triangle " << i / 3;
  }
}

TEST(RoadGeometry, BankingLowersTheRightEdge) {
  RoadShape s;
  s.points = {{0, 0, 0}, {0, 0, 50}};
  s.banking = {10, 10};
  s.width = 8;
  auto samples = sampleRoad(s);
  RoadMesh m = buildRoadMesh(s, samples);
  // Half the 8 m width is the lever arm: 4 x sin(10 degrees) is about 0.69 m up on one side and
  // down on the other.
  float drop = 4 * std::sin(10 * kDeg2Rad);
  EXPECT_NEAR(m.vertices[0].y, drop, 1e-3);   // left edge up
  EXPECT_NEAR(m.vertices[1].y, -drop, 1e-3);  // right edge down
  EXPECT_NEAR(samples[3].bankDegrees, 10, 1e-4);
}

TEST(RoadGeometry, ClosedLoopJoinsLastSpanToFirst) {
  RoadShape s;
  s.points = {{0, 0, 0}, {50, 0, 0}, {50, 0, 50}, {0, 0, 50}};
  s.closed = true;
  s.spacing = 2;
  auto samples = sampleRoad(s);
  ASSERT_GT(samples.size(), 50u);
  // The loop's samples are evenly spread, the closing gap included.
  float gap = distance(samples.back().position, samples.front().position);
  float step = distance(samples[0].position, samples[1].position);
  EXPECT_NEAR(gap, step, 0.3f);
  RoadMesh m = buildRoadMesh(s, samples);
  // In a closed loop the last sample also starts a span, back to the first, so there are as many
  // spans as samples.
  EXPECT_EQ(m.indices.size(), samples.size() * 6);
  // The curve bulges past a square corner's sides (Catmull-Rom keeps its tangents).
  Vec3 probe = samples[17].position + samples[17].right * 1.5f;
  // The probe is 1.5 m beside sample 17, while the neighbours, about 2 m along the road, are some
  // 2.5 m away from it.
  EXPECT_EQ(nearestSample(samples, probe), 17);
}

TEST(RoadGeometry, DegenerateShapesGiveNothing) {
  RoadShape one;
  one.points = {{1, 2, 3}};
  EXPECT_TRUE(sampleRoad(one).empty());
  RoadShape same;
  same.points = {{1, 2, 3}, {1, 2, 3}};
  EXPECT_TRUE(sampleRoad(same).empty());
  // No samples means no triangles, and -1 stands for no nearest sample.
  EXPECT_TRUE(buildRoadMesh(same, {}).indices.empty());
  EXPECT_EQ(nearestSample({}, {}), -1);
}

TEST(RoadGeometry, EmbankmentsSlopeFromARaisedRoadToTheGround) {
  RoadShape s;
  s.points = {{0, 4, 0}, {0, 4, 40}};
  s.width = 10;
  s.embankment = 2;
  s.groundLevel = 0;
  auto samples = sampleRoad(s);
  RoadMesh m = buildRoadMesh(s, samples);
  ASSERT_EQ(m.vertices.size(), samples.size() * 4);
  // Outer left, left, right, outer right: 4 m of drop gives 8 m of run, down to the ground.
  EXPECT_NEAR(m.vertices[0].x, -13, 1e-3);
  EXPECT_NEAR(m.vertices[0].y, 0, 1e-4);
  EXPECT_NEAR(m.vertices[1].y, 4, 1e-4);
  EXPECT_NEAR(m.vertices[3].x, 13, 1e-3);
  // Three strips per span, slope, road and slope, with 6 indices each.
  EXPECT_EQ(m.indices.size(), (samples.size() - 1) * 18);
  for (std::size_t i = 0; i < m.indices.size(); i += 3) {
    Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]],
         c = m.vertices[m.indices[i + 2]];
    EXPECT_GT(cross(b - a, c - a).y, 0) << "triangle " << i / 3;
  }
  // A road at ground level keeps a narrow flat shoulder.
  s.points = {{0, 0, 0}, {0, 0, 40}};
  m = buildRoadMesh(s, sampleRoad(s));
  // Half the width, 5 m, plus a shoulder of 0.5 m, so the side strips don't collapse to nothing.
  EXPECT_NEAR(m.vertices[0].x, -5.5f, 1e-3);
  EXPECT_NEAR(m.vertices[0].y, 0, 1e-4);
}
