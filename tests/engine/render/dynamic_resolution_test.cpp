#include "engine/render/dynamic_resolution.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

// A frame of a software rasteriser: a fixed part plus a part that grows with the pixel count.
double frameCost(float scale, double fixed, double perFullFrame) {
  return fixed + perFullFrame * double(scale) * double(scale);
}

struct Case {
  const char* name;
  double fixed, perFullFrame, target;
  float minScale, maxScale;
  float expectLow, expectHigh;  // where the scale must settle
};

TEST(DynamicResolution, SettlesWhereTheFrameHoldsTheTargetAndStaysThere) {
  const Case cases[] = {
      // 4 ms + 16 ms at full size against 10 ms: (10 - 4) / 16 = 0.375 -> scale ~0.61.
      {"slow machine", 0.004, 0.016, 0.010, 0.25f, 1.0f, 0.5f, 0.62f},
      {"fast machine", 0.002, 0.004, 0.010, 0.25f, 1.0f, 1.0f, 1.0f},
      {"floor over the target", 0.012, 0.016, 0.010, 0.375f, 1.0f, 0.375f, 0.375f},
      {"capped below full size", 0.002, 0.004, 0.010, 0.25f, 0.75f, 0.75f, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DynamicResolution dyn;
    float scale = 1;
    for (int i = 0; i < 600; ++i)
      scale =
          dyn.update(frameCost(scale, c.fixed, c.perFullFrame), c.target, c.minScale, c.maxScale);
    EXPECT_GE(scale, c.expectLow);
    EXPECT_LE(scale, c.expectHigh);
    // Settled: over the next 300 frames the scale moves by at most one step either way, and the
    // frames it gives hold the target whenever the scale can.
    float lo = scale, hi = scale;
    for (int i = 0; i < 300; ++i) {
      double cost = frameCost(scale, c.fixed, c.perFullFrame);
      if (scale > c.minScale) {
        EXPECT_LE(cost, c.target * 1.05) << "at scale " << scale;
      }
      scale = dyn.update(cost, c.target, c.minScale, c.maxScale);
      lo = std::min(lo, scale), hi = std::max(hi, scale);
    }
    EXPECT_LE(hi - lo, DynamicResolution::kStep + 1e-6f);
  }
}

TEST(DynamicResolution, ASlowFrameLowersAtOnceAndRecoveryIsGradual) {
  DynamicResolution dyn;
  EXPECT_EQ(dyn.update(0.005, 0.010, 0.25f, 1.0f), 1.0f);
  float after = dyn.update(0.040, 0.010, 0.25f, 1.0f);  // a frame four times over
  EXPECT_LT(after, 0.9f);
  // Back to cheap frames: a dozen calm frames for each step up.
  float s = after;
  for (int i = 0; i < 11; ++i) s = dyn.update(0.002, 0.010, 0.25f, 1.0f);
  EXPECT_LE(s, after + DynamicResolution::kStep + 1e-6f);
}

TEST(DynamicResolution, IgnoresDurationsThatAreNotTimesAndKeepsWithinBounds) {
  DynamicResolution dyn;
  dyn.reset(0.5f);
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), -1.0, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(dyn.update(bad, 0.010, 0.25f, 1.0f), 0.5f);
  EXPECT_EQ(dyn.update(0.005, 0.0, 0.25f, 1.0f), 0.5f);     // no target: nothing to hold
  EXPECT_EQ(dyn.update(0.005, 0.010, 0.75f, 1.0f), 0.75f);  // raised minimum
  EXPECT_EQ(dyn.update(0.005, 0.010, 0.25f, 0.6f), 0.6f);   // lowered maximum
}

}  // namespace
}  // namespace engine
