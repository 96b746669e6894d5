#pragma once
// A driving line: a polyline resampled at an even spacing, its corners rounded, with the
// curvature at every sample. Followed by the robots and the autopilot (PathFollower).
#include <vector>

#include "engine/math/vec.hpp"

namespace velmorine {

class RoutePath {
 public:
  RoutePath() = default;
  // `points` in world space; a closed path joins its last point to the first. Corners are
  // rounded over about `roundness` metres each side. `speeds` (optional, one per point, 0 for
  // none) is the speed the line asks for from each point to the next (a jump's run-up).
  RoutePath(const std::vector<engine::Vec3>& points, bool closed, float spacing = 2.0f,
            float roundness = 8.0f, const std::vector<float>& speeds = {});

  bool empty() const { return samples_.size() < 2; }
  bool closed() const { return closed_; }
  int size() const { return static_cast<int>(samples_.size()); }
  float spacing() const { return spacing_; }
  float length() const { return length_; }
  engine::Vec3 at(int i) const { return samples_[wrap(i)]; }
  // Unit direction of travel at sample i.
  engine::Vec3 direction(int i) const;
  // Curvature (1 / radius, 1/m) at sample i, from the heading change around it.
  float curvature(int i) const { return curvature_[wrap(i)]; }
  // The speed the line asks for at sample i (m/s), 0 where it asks for none.
  float speedAt(int i) const { return speeds_.empty() ? 0.0f : speeds_[wrap(i)]; }
  // Sample index `i` moved by `steps` (wrapped on a closed path, clamped on an open one).
  int advance(int i, int steps) const { return wrap(i + steps); }
  // Nearest sample to `p` among those from `from - back` to `from + ahead`; the whole path when
  // `from` is negative.
  int nearest(engine::Vec3 p, int from = -1, int back = 10, int ahead = 60) const;
  bool isEnd(int i) const { return !closed_ && i >= size() - 1; }

 private:
  // Most indices asked for are on the path already: those are answered without a division.
  int wrap(int i) const { return static_cast<unsigned>(i) < samples_.size() ? i : wrapOutside(i); }
  int wrapOutside(int i) const;
  std::vector<engine::Vec3> samples_;
  std::vector<float> curvature_;
  std::vector<float> speeds_;
  bool closed_ = false;
  float spacing_ = 2.0f;
  float length_ = 0;
  float longestStep_ = 0;  // the greatest distance between neighbouring samples
};

}  // namespace velmorine
