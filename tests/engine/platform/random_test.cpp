/*
 * Checks the bounds of integer and float ranges over 2000 draws, then reseeds and expects the same
 * integers.
 */
#include <gtest/gtest.h>

#include "engine/platform/random.hpp"

using namespace engine;

TEST(RandomTest, RangesAndDeterminism) {
  Random::seed(42);
  std::vector<int> first;
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::range(1, 100);
    ASSERT_GE(v, 1);
    ASSERT_LT(v, 100);
    sawMin |= v == 1;
    sawMax |= v == 99;
    first.push_back(v);
    float f = Random::range(0.9f, 1.1f);
    ASSERT_GE(f, 0.9f);
    ASSERT_LE(f, 1.1f);
  }
  EXPECT_TRUE(sawMin && sawMax);
  EXPECT_EQ(Random::range(5, 5), 5);
  Random::seed(42);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(Random::range(1, 100), first[i]);
    // Keeps the sequence in step, since the first pass also drew a float after each integer.
    Random::range(0.9f, 1.1f);
  }
}
