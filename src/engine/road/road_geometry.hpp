#pragma once
// Pure geometry of a road: a Catmull-Rom centre line through control points, sampled at a fixed
// spacing, and the strip of triangles (width, banking) that makes its surface. No scene objects;
// SplineRoad turns this into a mesh and a collider.
#include <vector>

#include "engine/math/vec.hpp"

namespace engine {

// The Catmull-Rom point between p1 (t = 0) and p2 (t = 1), with p0 and p3 as neighbours.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);

struct RoadSample {
  Vec3 position;  // on the centre line
  Vec3 forward;   // unit tangent
  Vec3 right;     // unit, across the road after banking
  Vec3 up;        // unit surface normal after banking
  float bankDegrees = 0;
  float distance = 0;  // along the centre line from the first sample
};

struct RoadShape {
  std::vector<Vec3> points;    // control points (at least 2)
  std::vector<float> banking;  // degrees per control point; missing entries are 0
  float width = 8.0f;
  bool closed = false;   // a loop: the last point joins the first
  float spacing = 2.0f;  // distance between samples, metres (clamped to >= 0.25)
  // Embankments: when > 0, each edge gets a shoulder sloping down to `groundLevel` with this
  // much horizontal run per metre of drop (at least 0.5 m wide), so a car that leaves a raised
  // road rolls down to the ground instead of dropping under the road.
  float embankment = 0;
  float groundLevel = 0;
};

struct RoadMesh {
  std::vector<Vec3> vertices;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;
  std::vector<int> indices;  // three per triangle; (b - a) x (c - a) points to the surface side
};

// Samples the centre line. Fewer than 2 points (or coincident points only) give no samples.
// A closed road's last sample is not repeated at the start.
std::vector<RoadSample> sampleRoad(const RoadShape& shape);

// Two vertices per sample (left edge, right edge), two triangles per span; a closed road also
// joins its last span to the first. With embankments, four per sample (outer left, left, right,
// outer right) and six triangles per span.
RoadMesh buildRoadMesh(const RoadShape& shape, const std::vector<RoadSample>& samples);

// The sample nearest to `point` (index), searching all samples; -1 when there are none.
int nearestSample(const std::vector<RoadSample>& samples, Vec3 point);

}  // namespace engine
