#include "velmorine/driving/autopilot/route_path.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmorine {

using engine::Vec3;

namespace {

// Points every `spacing` metres along the polyline, each with the index of the point its
// stretch of the line starts from.
std::vector<Vec3> resample(const std::vector<Vec3>& pts, bool closed, float spacing,
                           std::vector<int>& from) {
  std::vector<Vec3> out;
  from.clear();
  if (pts.size() < 2) return out;
  std::vector<Vec3> line = pts;
  // Repeating the first point gives the loop its closing segment, whose samples carry the index of
  // the last original point.
  if (closed) line.push_back(pts.front());
  out.push_back(line.front());
  from.push_back(0);
  float carry = 0;  // distance walked since the last sample
  for (std::size_t i = 1; i < line.size(); ++i) {
    Vec3 a = line[i - 1], b = line[i];
    float seg = engine::distance(a, b);
    // The carry keeps the spacing even across corners. With spacing 2 and two 3 m segments, the
    // first yields a sample at 2 m and carries 1, so the second starts with one at 4 m. The carry
    // stays below the spacing, so d is above 0 and a zero-length segment never reaches the
    // division.
    float d = spacing - carry;
    while (d <= seg) {
      out.push_back(engine::lerp(a, b, d / seg));
      from.push_back(int(i - 1) % int(pts.size()));
      d += spacing;
    }
    carry = seg - (d - spacing);
  }
  // A leftover longer than a quarter of the spacing gets its own end sample, so the last gap may
  // be shorter than the others; a smaller leftover is dropped.
  if (!closed && engine::distance(out.back(), line.back()) > spacing * 0.25f) {
    out.push_back(line.back());
    from.push_back(int(pts.size()) - 1);
  }
  // Removes a last sample that nearly coincides with the first, which would leave a tiny step at
  // the seam.
  if (closed && out.size() > 2 && engine::distance(out.back(), out.front()) < spacing * 0.5f) {
    out.pop_back();
    from.pop_back();
  }
  return out;
}

}  // namespace

RoutePath::RoutePath(const std::vector<Vec3>& points, bool closed, float spacing, float roundness,
                     const std::vector<float>& speeds)
    : closed_(closed), spacing_(std::max(spacing, 0.5f)) {
  std::vector<int> from;
  std::vector<Vec3> raw = resample(points, closed, spacing_, from);
  const int n = static_cast<int>(raw.size());
  if (n < 2) return;
  if (speeds.size() == points.size()) {
    speeds_.resize(n);
    for (int i = 0; i < n; ++i) speeds_[i] = std::max(speeds[from[i]], 0.0f);
  }
  // A moving average over the rounding window turns corners into arcs.
  const int w = std::max(0, static_cast<int>(roundness / spacing_));
  samples_.resize(n);
  for (int i = 0; i < n; ++i) {
    Vec3 sum;
    int count = 0;
    for (int k = -w; k <= w; ++k) {
      int j = i + k;
      if (closed_)
        j = ((j % n) + n) % n;
      else if (j < 0 || j >= n)
        continue;
      sum += raw[j];
      ++count;
    }
    samples_[i] = sum / float(count);
  }
  if (!closed_) {  // the ends stay where they were
    samples_.front() = raw.front();
    samples_.back() = raw.back();
  }
  length_ = 0;
  for (int i = 1; i < n; ++i) length_ += engine::distance(samples_[i - 1], samples_[i]);
  if (closed_) length_ += engine::distance(samples_.back(), samples_.front());
  longestStep_ = 0;
  for (int i = 0; i < n; ++i)
    if (closed_ || i + 1 < n)
      longestStep_ = std::max(longestStep_, engine::distance(samples_[i], at(i + 1)));

  curvature_.assign(n, 0.0f);
  // Heading change across about 6 m of the rounded line (the rounding has already smoothed the
  // kinks of a coarse polyline; a wider window would flatten tight bends).
  const int k = std::max(1, static_cast<int>(3.0f / spacing_));
  for (int i = 0; i < n; ++i) {
    if (!closed_ && (i - k < 0 || i + k >= n)) continue;
    Vec3 d0 = at(i) - at(i - k), d1 = at(i + k) - at(i);
    d0.y = d1.y = 0;
    float a0 = std::atan2(d0.x, d0.z), a1 = std::atan2(d1.x, d1.z);
    float turn = std::fabs(std::remainder(a1 - a0, 2.0f * engine::kPi));
    float span = 0.5f * (d0.length() + d1.length());
    curvature_[i] = span > 1e-3f ? turn / span : 0.0f;
  }
}

int RoutePath::wrapOutside(int i) const {
  const int n = size();
  if (closed_) return ((i % n) + n) % n;
  return std::clamp(i, 0, n - 1);
}

Vec3 RoutePath::direction(int i) const {
  Vec3 d = at(advance(i, 1)) - at(i);
  // At the end of an open line advance stays put and the difference is zero, so the segment before
  // it gives the direction.
  if (d.lengthSquared() < 1e-6f) d = at(i) - at(advance(i, -1));
  return d.normalized();
}

int RoutePath::nearest(Vec3 p, int from, int back, int ahead) const {
  if (empty()) return -1;
  const int n = size();
  int best = 0;
  float bestD = std::numeric_limits<float>::max();
  // Each sample is at most a step from the next, so a sample farther than the best so far by k
  // steps has k followers that cannot be nearer than the best: they are passed over. The slack
  // covers the rounding of the squared distances many times over, so what is passed over could
  // never have compared nearer (the first of equally near samples still wins).
  constexpr double kSlack = 1e-4;
  const double stride = double(longestStep_) * (1 + kSlack) + 1e-6;
  const bool skips = longestStep_ > 0 && std::isfinite(longestStep_);
  // Samples [lo, hi) in order.
  auto scan = [&](int lo, int hi) {
    for (int i = lo; i < hi; ++i) {
      const float d = (samples_[std::size_t(i)] - p).lengthSquared();
      if (d < bestD) {
        bestD = d;
        best = i;
      } else if (skips) {
        const double gap =
            std::sqrt(double(d)) * (1 - kSlack) - std::sqrt(double(bestD)) * (1 + kSlack) - 1e-6;
        if (gap > stride) i += static_cast<int>(std::min(gap / stride, double(hi - i)));
      }
    }
  };
  if (from < 0) {
    scan(0, n);
  } else if (!closed_) {
    scan(std::max(from - back, 0), std::min(from + ahead + 1, n));
  } else {
    // The window walks on from its first sample round the loop; once it has been all the way
    // round, the samples it meets again change nothing.
    const int start = wrap(from - back);
    const int count = std::min(back + ahead + 1, n);
    scan(start, std::min(start + count, n));
    scan(0, start + count - n);
  }
  return best;
}

}  // namespace velmorine
