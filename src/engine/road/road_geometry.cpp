/*
 * Turns a road's control points into evenly spaced, oriented samples and those samples into a
 * triangle mesh. sampleRoad first makes a dense curve, then walks it by length to place samples,
 * and finally derives a direction frame for each from its neighbours. buildRoadMesh places one row
 * of vertices across the road per sample and joins neighbouring rows. Closed roads leave the
 * stretch from last point to first implicit: neither the dense line nor the samples repeat the
 * first point, so each stage wraps round by itself. The same shape should be given to both steps,
 * because each reads its closed flag.
 */
#include "engine/road/road_geometry.hpp"

#include <cmath>
#include <limits>

namespace engine {

// Passes through p1 at t = 0 and p2 at t = 1. The outer points only shape the slope, which at p1
// is (p2 - p0) / 2, so adjoining spans meet without a kink.
Vec3 catmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return ((p1 * 2.0f) + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

namespace {

// The banking list may be shorter than the point list; points without an entry are level.
float bankAt(const RoadShape& s, int i) {
  return i >= 0 && i < static_cast<int>(s.banking.size()) ? s.banking[static_cast<std::size_t>(i)]
                                                          : 0.0f;
}

// Dense polyline through the control points, with the bank angle at every point.
void densify(const RoadShape& s, std::vector<Vec3>& out, std::vector<float>& bank) {
  const int n = static_cast<int>(s.points.size());
  const int spans = s.closed ? n : n - 1;
  // Supplies the neighbours that the curve needs beyond a span. On a closed road of 5 points,
  // index -1 wraps to 4; n is added because -1 % 5 is -1 in C++. An open road repeats its end
  // point instead.
  auto at = [&](int i) {
    const int wrapped = s.closed ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
    return s.points[static_cast<std::size_t>(wrapped)];
  };
  auto bankIdx = [&](int i) { return s.closed ? ((i % n) + n) % n : std::clamp(i, 0, n - 1); };
  constexpr int kSteps = 24;
  for (int i = 0; i < spans; ++i) {
    for (int k = 0; k < kSteps; ++k) {
      float t = float(k) / kSteps;
      out.push_back(catmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t));
      bank.push_back(lerpf(bankAt(s, bankIdx(i)), bankAt(s, bankIdx(i + 1)), t));
    }
  }
  // t stops at 23/24, as the next span supplies its own start. The last point of an open road has
  // no next span and is added here, while a closed road is joined up by sampleRoad.
  if (!s.closed) {
    out.push_back(s.points.back());
    bank.push_back(bankAt(s, n - 1));
  }
}

}  // namespace

std::vector<RoadSample> sampleRoad(const RoadShape& shape) {
  std::vector<RoadSample> samples;
  if (shape.points.size() < 2) return samples;
  std::vector<Vec3> dense;
  std::vector<float> bank;
  densify(shape, dense, bank);

  // Walk the dense line and drop a sample every `spacing` metres.
  const float spacing = std::max(shape.spacing, 0.25f);
  // along[i] is the length from the start to dense[i]. total also includes the closing segment of
  // a closed road.
  float total = 0;
  std::vector<float> along(dense.size(), 0.0f);
  for (std::size_t i = 1; i < dense.size(); ++i)
    along[i] = total += distance(dense[i - 1], dense[i]);
  if (shape.closed) total += distance(dense.back(), dense.front());
  if (total < 1e-3f) return samples;

  // The spacing is adjusted so that whole steps fill the length. For 100 m at spacing 3, a closed
  // road gets 33 samples about 3.03 m apart, and an open one 34, since it needs a sample at both
  // ends.
  const int count = shape.closed ? std::max(3, int(std::round(total / spacing)))
                                 : std::max(2, int(std::round(total / spacing)) + 1);
  const float step = total / static_cast<float>(shape.closed ? count : count - 1);
  // Carried over from sample to sample: d never decreases, so the dense line is walked once in
  // all.
  std::size_t seg = 0;
  const std::size_t m = dense.size();
  const auto samplesCount = static_cast<std::size_t>(count);
  std::vector<Vec3> pos(samplesCount);
  std::vector<float> bk(samplesCount);
  for (std::size_t i = 0; i < samplesCount; ++i) {
    // Rounding in step * i could otherwise run slightly past the end.
    float d = std::min(step * static_cast<float>(i), total);
    // Segment seg joins dense[seg] and dense[seg + 1] (or the closing segment back to 0).
    while (true) {
      float segEnd = seg + 1 < m ? along[seg + 1] : total;
      if (d <= segEnd || seg + 1 >= m) break;
      ++seg;
    }
    Vec3 a = dense[seg], b = seg + 1 < m ? dense[seg + 1] : dense[0];
    float ba = bank[seg], bb = seg + 1 < m ? bank[seg + 1] : bank[0];
    float segStart = along[seg], segEnd = seg + 1 < m ? along[seg + 1] : total;
    // Repeated control points can give segments of no length, which must not be divided by.
    float t = segEnd - segStart > 1e-6f ? (d - segStart) / (segEnd - segStart) : 0.0f;
    pos[i] = lerp(a, b, clamp01(t));
    bk[i] = lerpf(ba, bb, clamp01(t));
  }

  samples.resize(samplesCount);
  float run = 0;
  for (std::size_t i = 0; i < samplesCount; ++i) {
    std::size_t prev = 0, next = 0;
    if (shape.closed) {
      prev = (i + samplesCount - 1) % samplesCount;
      next = (i + 1) % samplesCount;
    } else {
      // An open road's ends have one neighbour, so the direction there comes from a single gap
      // instead of from both sides.
      prev = i > 0 ? i - 1 : 0;
      next = std::min(i + 1, samplesCount - 1);
    }
    Vec3 fwd = (pos[next] - pos[prev]).normalized();
    // A unit vector has squared length 1, so less than 0.5 means no usable direction, as when both
    // neighbours coincide. The same test below catches a vertical road, whose cross product with
    // up vanishes.
    if (fwd.lengthSquared() < 0.5f) fwd = Vec3::forward();
    Vec3 flatRight = cross(Vec3::up(), fwd).normalized();
    if (flatRight.lengthSquared() < 0.5f) flatRight = Vec3::right();
    Vec3 flatUp = cross(fwd, flatRight).normalized();
    // A positive bank lowers the right edge (the road leans into a right-hand bend).
    float b = bk[i] * kDeg2Rad;
    RoadSample& s = samples[i];
    s.position = pos[i];
    s.forward = fwd;
    s.right = (flatRight * std::cos(b) - flatUp * std::sin(b)).normalized();
    // Recomputed from the banked right vector, so the three axes stay perpendicular.
    s.up = cross(fwd, s.right).normalized();
    s.bankDegrees = bk[i];
    // Adds straight distances between samples, which on bends come out a little shorter than the
    // curve. The closing stretch of a closed road is not included.
    if (i > 0) run += distance(pos[i - 1], pos[i]);
    s.distance = run;
  }
  return samples;
}

// Each sample gives a row of 2 vertices, left and right, or 4 with embankments: left foot, left
// edge, right edge, right foot. The index arithmetic below relies on this order. Fewer than two
// samples give an empty mesh.
RoadMesh buildRoadMesh(const RoadShape& shape, const std::vector<RoadSample>& samples) {
  RoadMesh mesh;
  const int n = static_cast<int>(samples.size());
  if (n < 2) return mesh;
  const float half = std::max(shape.width, 0.1f) * 0.5f;
  const bool banks = shape.embankment > 0;
  const int per = banks ? 4 : 2;
  for (const RoadSample& s : samples) {
    const Vec3 left = s.position - s.right * half, right = s.position + s.right * half;
    // Distance is divided by the road width, so the texture keeps its proportions: on an 8 m wide
    // road, v grows by 1 every 8 m.
    const float v = s.distance / (half * 2.0f);
    auto outer = [&](Vec3 edge, Vec3 away) {
      Vec3 flat{away.x, 0, away.z};
      flat = flat.normalized();
      // An edge at height 6 over ground level 2 with embankment 1.5 drops 4, so its foot lies 6
      // outwards at height 2. An edge below ground level has no drop; its foot keeps the edge's
      // height and lies 0.5 outwards.
      const float drop = std::max(edge.y - shape.groundLevel, 0.0f);
      Vec3 o = edge + flat * std::max(0.5f, drop * shape.embankment);
      o.y = std::min(edge.y, shape.groundLevel);
      return o;
    };
    if (banks) {
      mesh.vertices.push_back(outer(left, -s.right));
      mesh.normals.push_back(Vec3::up());
      mesh.uvs.push_back({-0.5f, v});
    }
    mesh.vertices.push_back(left);
    mesh.vertices.push_back(right);
    mesh.normals.push_back(s.up);
    mesh.normals.push_back(s.up);
    mesh.uvs.push_back({0, v});
    mesh.uvs.push_back({1, v});
    if (banks) {
      mesh.vertices.push_back(outer(right, s.right));
      mesh.normals.push_back(Vec3::up());
      mesh.uvs.push_back({1.5f, v});
    }
  }
  const int spans = shape.closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    // The modulo matters only for the last span of a closed road, which joins back to row 0: with
    // 10 samples of 4 vertices, a is 36 and b is 0.
    const int a = per * i, b = per * ((i + 1) % n);
    // Each quad (column k to k+1): (k_i, k_i+1, k+1_i) and (k+1_i, k_i+1, k+1_i+1); the cross
    // product of their edges points up.
    for (int k = 0; k + 1 < per; ++k)
      mesh.indices.insert(mesh.indices.end(),
                          {a + k, b + k, a + k + 1, a + k + 1, b + k, b + k + 1});
  }
  return mesh;
}

// Checks each sample by squared distance, which orders them as the true distance would. The
// earliest wins a tie, and an empty list gives -1.
int nearestSample(const std::vector<RoadSample>& samples, Vec3 point) {
  int best = -1;
  float bestD = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < samples.size(); ++i) {
    float d = (samples[i].position - point).lengthSquared();
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return best;
}

}  // namespace engine
