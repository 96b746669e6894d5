/*
 * Supplies the lines that cars are driven along. A DrivingRoute turns its local points into a
 * world-space path, and a StreetNetwork computes a way through its graph of intersections.
 * Planning picks a starting intersection ahead of the car, finds the streets the goal can be
 * reached from, runs a shortest-path search and returns points that run on past the goal. Both
 * types are found by scanning the active scene, and their fields are checked by the readers
 * registered at the end.
 */
#include "velmorine/driving/autopilot/driving_route.hpp"

#include <algorithm>
#include <limits>
#include <queue>

#include "engine/core/component_registry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"

namespace velmorine {

using engine::Vec3;

namespace {
template <class T>
std::vector<T*> activeComponents() {
  std::vector<T*> out;
  // Results keep the scene's object order; destroyed or inactive objects are skipped.
  for (auto& o : engine::Engine::instance().activeScene().objects())
    if (!o->isDestroyed() && o->activeInHierarchy())
      if (T* c = o->template getComponent<T>()) out.push_back(c);
  return out;
}
}  // namespace

RoutePath DrivingRoute::path() const {
  std::vector<Vec3> world;
  world.reserve(points.size());
  for (Vec3 p : points) world.push_back(transform().transformPoint(p));
  // The speeds are matched to points by index, which holds because each local point gives exactly
  // one world point.
  return RoutePath(world, closed, 2.0f, 8.0f, speeds);
}

DrivingRoute* DrivingRoute::nearestTo(Vec3 position) {
  DrivingRoute* best = nullptr;
  float bestD = std::numeric_limits<float>::max();
  for (DrivingRoute* r : activeComponents<DrivingRoute>()) {
    for (Vec3 p : r->points) {
      // Measured to the points, not to the lines between them, so a long stretch without points
      // can lose to another route. Squared distances are enough for comparing.
      float d = (r->transform().transformPoint(p) - position).lengthSquared();
      if (d < bestD) {
        bestD = d;
        best = r;
      }
    }
  }
  return best;
}

int StreetNetwork::nearestNode(Vec3 p) const {
  // Stays -1 when there are no nodes, so callers must rule that out before indexing.
  int best = -1;
  float bestD = std::numeric_limits<float>::max();
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    float d = (nodes[i] - p).lengthSquared();
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

std::vector<Vec3> StreetNetwork::plan(Vec3 from, Vec3 heading, Vec3 to, float minAhead) const {
  const int n = static_cast<int>(nodes.size());
  if (n == 0) return {from, to};
  heading.y = 0;
  heading = heading.normalized();
  auto flat = [](Vec3 v) {
    v.y = 0;
    return v;
  };
  // Start at the nearest intersection straight ahead that the car can still turn at.
  auto nearestAhead = [&](float atLeast) {
    int best = -1;
    float bestD = std::numeric_limits<float>::max();
    for (int i = 0; i < n; ++i) {
      Vec3 d = flat(nodes[i] - from);
      float dist = d.length();
      // Straight ahead on the car's own street: in front, and little to the side.
      const float along = engine::dot(d, heading);
      // The heading has unit length, so both values are in metres: a node 40 m ahead and 9 m to
      // the side gives along 40 and aside 9, and passes the 12 m limit.
      const float aside = engine::cross(heading, d).length();
      if (dist < atLeast || along <= 0 || aside > 12.0f) continue;
      if (dist < bestD) {
        bestD = dist;
        best = i;
      }
    }
    return best;
  };
  // Each fallback gives up one condition: first the minimum distance, then the demand that the
  // node lies ahead.
  int start = nearestAhead(minAhead);
  if (start < 0) start = nearestAhead(0);
  if (start < 0) start = nearestNode(from);

  // A goal on the car's own street before that intersection is driven to directly.
  const Vec3 toGoal = flat(to - from);
  // The goal must be in front, less than 8 m to the side and closer than the starting
  // intersection. The extra point 30 m further on keeps the path from ending at the goal.
  if (engine::dot(toGoal, heading) > 0 && engine::cross(heading, toGoal).length() < 8.0f &&
      toGoal.length() < flat(nodes[start] - from).length())
    return {from, to, to + heading * 30.0f};

  std::vector<std::vector<int>> adj(n);
  for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
    int a = edges[e], b = edges[e + 1];
    if (a < 0 || b < 0 || a >= n || b >= n) continue;
    adj[a].push_back(b);
    adj[b].push_back(a);
  }
  // The goal's street: the ends of the street it lies on (both, when it stands between two
  // intersections, so the car comes at it from whichever side is shorter), or its intersection.
  std::vector<int> ends{nearestNode(to)};
  float nearestStreet = 3.0f;  // metres from the street's centre line
  for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
    const int a = edges[e], b = edges[e + 1];
    if (a < 0 || b < 0 || a >= n || b >= n) continue;
    const Vec3 ab = flat(nodes[b] - nodes[a]), at = flat(to - nodes[a]);
    const float len2 = ab.lengthSquared();
    if (len2 < 1e-6f) continue;
    const float t = engine::dot(at, ab) / len2;
    // A goal within 5% of either end counts as standing at the intersection: on a 100 m street,
    // one 3 m along gives t = 0.03 and is skipped, while one 40 m along gives 0.4 and is kept.
    if (t <= 0.05f || t >= 0.95f) continue;
    const float off = (at - ab * t).length();
    if (off < nearestStreet) {
      // Tightening the limit with each match leaves the closest street as the winner.
      nearestStreet = off;
      ends = {a, b};
    }
  }

  std::vector<float> dist(n, std::numeric_limits<float>::max());
  std::vector<int> prev(n, -1);
  using Item = std::pair<float, int>;
  // std::greater puts the shortest distance on top, as the search needs.
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  dist[start] = 0;
  open.push({0, start});
  while (!open.empty()) {
    auto [d, u] = open.top();
    open.pop();
    // A node is pushed again whenever its distance improves; older, longer entries are dropped
    // here.
    if (d > dist[u]) continue;
    for (int v : adj[u]) {
      // No turning back at the first intersection.
      if (u == start) {
        Vec3 back = flat(nodes[v] - nodes[u]);
        // back is not normalised, so its length scales the limit. A cosine below -0.7 rules out
        // streets more than about 134 degrees off the heading.
        if (engine::dot(back, heading) < -0.7f * back.length()) continue;
      }
      float nd = d + engine::distance(nodes[u], nodes[v]);
      if (nd < dist[v]) {
        dist[v] = nd;
        prev[v] = u;
        open.push({nd, v});
      }
    }
  }
  int goal = -1;
  float best = std::numeric_limits<float>::max();
  // Compares whole trips including the last leg: an end at 230 m with 20 m to go beats one at 200
  // m with 60 m to go. Ends the search never reached are skipped.
  for (int e : ends)
    if (dist[e] != std::numeric_limits<float>::max() &&
        dist[e] + engine::distance(nodes[e], to) < best) {
      best = dist[e] + engine::distance(nodes[e], to);
      goal = e;
    }
  std::vector<Vec3> out{from};
  // With no end reachable, the plan is a straight line to the goal.
  if (goal < 0) {
    out.push_back(to);
    return out;
  }
  std::vector<int> chain;
  // The start's prev is still -1, which ends the walk; the chain comes out goal first and is then
  // reversed.
  for (int v = goal; v >= 0; v = prev[v]) chain.push_back(v);
  std::reverse(chain.begin(), chain.end());
  for (int v : chain) out.push_back(nodes[v]);
  // Past the goal's intersection to the goal itself, and on a little, so the car drives through.
  if (flat(to - out.back()).length() > 1.0f) out.push_back(to);
  // There are at least two points here, since from and the starting intersection are both in the
  // list.
  Vec3 dir = flat(out.back() - out[out.size() - 2]);
  out.push_back(out.back() + dir.normalized() * 30.0f);
  return out;
}

StreetNetwork* StreetNetwork::find() {
  auto all = activeComponents<StreetNetwork>();
  return all.empty() ? nullptr : all.front();
}

void registerRouteTypes() {
  engine::ComponentRegistry::add<DrivingRoute>(
      "DrivingRoute", [](DrivingRoute& r, engine::FieldReader& f) {
        f.required("points", r.points)
            .field("closed", r.closed)
            .field("jump", r.jump)
            .field("grip", r.grip);
        f.field("maxSpeed", r.maxSpeed).field("speeds", r.speeds);
        // Speeds may be left out altogether, but a partial list is refused because path() pairs
        // them with points by index.
        if (!r.speeds.empty() && r.speeds.size() != r.points.size())
          f.fail("field \"speeds\" needs one speed per point");
        // Written as a negated comparison so that NaN is refused as well.
        if (!(r.maxSpeed > 0)) f.fail("field \"maxSpeed\" must be positive");
        if (r.points.size() < 2) f.fail("field \"points\" needs at least two points");
        if (!(r.grip > 0)) f.fail("field \"grip\" must be positive");
      });
  engine::ComponentRegistry::add<StreetNetwork>(
      "StreetNetwork", [](StreetNetwork& s, engine::FieldReader& f) {
        f.required("nodes", s.nodes).required("edges", s.edges);
        if (s.edges.size() % 2 != 0) f.fail("field \"edges\" holds node index pairs");
        for (int e : s.edges)
          if (e < 0 || e >= static_cast<int>(s.nodes.size())) {
            f.fail("field \"edges\" names a node that does not exist");
            break;
          }
      });
}

}  // namespace velmorine
