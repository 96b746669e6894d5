/*
 * Checks the conversions between the strings of a gauge document and typed values. Readers return
 * an empty optional for text they do not accept, which is what lets the loader stop at a member
 * instead of storing a guess. Writers produce one fixed form that the readers take back unchanged,
 * except for the rounded text, which drops the fraction.
 */
#include "velmorine/gauge/gauge_values.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmorine {
namespace {

namespace gv = gauge_values;

TEST(GaugeValues, FloatsAcceptDecimalTextOnly) {
  EXPECT_EQ(gv::readFloat("90"), 90.0f);
  EXPECT_EQ(gv::readFloat("-210"), -210.0f);
  EXPECT_EQ(gv::readFloat(" +0.5 "), 0.5f);
  EXPECT_EQ(gv::readFloat(".25"), 0.25f);
  EXPECT_EQ(gv::readFloat("1e2"), 100.0f);
  // 1e39 is well-formed but above the largest float, about 3.4e38, so overflow is refused and not
  // turned into infinity.
  for (const char* bad :
       {"", " ", "abc", "1,5", "12px", "inf", "-inf", "nan", "0x10", "1e39", "--1", "+-1", "1 2"}) {
    EXPECT_FALSE(gv::readFloat(bad).has_value()) << bad;
  }
}

TEST(GaugeValues, PairsAreTwoNumbersJoinedByOneComma) {
  EXPECT_EQ(gv::readPair("100,100"), (engine::Vec2{100, 100}));
  // The blank after the comma is accepted because surrounding blanks are allowed around a number.
  EXPECT_EQ(gv::readPair("-1.5, 2"), (engine::Vec2{-1.5f, 2}));
  for (const char* bad : {"", "100", "100,", ",100", "1,2,3", "a,b", "100;100"}) {
    EXPECT_FALSE(gv::readPair(bad).has_value()) << bad;
  }
}

TEST(GaugeValues, FlagsIgnoreLetterCase) {
  for (const char* yes : {"True", "true", "TRUE", "tRuE"})
    EXPECT_EQ(gv::readFlag(yes), true) << yes;
  for (const char* no : {"False", "false", "FALSE"}) EXPECT_EQ(gv::readFlag(no), false) << no;
  for (const char* bad : {"", "1", "0", "yes", "truee"}) EXPECT_FALSE(gv::readFlag(bad)) << bad;
}

TEST(GaugeValues, Int16TakesWholeNumbersInRangeOnly) {
  EXPECT_EQ(gv::readInt16("240"), 240);
  EXPECT_EQ(gv::readInt16("-32768"), -32768);
  EXPECT_EQ(gv::readInt16("32767"), 32767);
  // The text must be written as a whole number: "240.0" and "2e2" are refused although their
  // values are whole and in range.
  for (const char* bad : {"240.5", "240.0", "32768", "-32769", "99999999999", "2e2", "", "x"}) {
    EXPECT_FALSE(gv::readInt16(bad).has_value()) << bad;
  }
}

TEST(GaugeValues, TruncatedIntDropsTheFraction) {
  EXPECT_EQ(gv::readTruncatedInt("3.7"), 3);
  // Truncation goes towards zero, so -0.9 gives 0 and not -1.
  EXPECT_EQ(gv::readTruncatedInt("-0.9"), 0);
  EXPECT_EQ(gv::readTruncatedInt("7"), 7);
  EXPECT_FALSE(gv::readTruncatedInt("1e30").has_value());
  EXPECT_FALSE(gv::readTruncatedInt("").has_value());
}

TEST(GaugeValues, WrittenFloatsAreShortestAndReadBack) {
  EXPECT_EQ(gv::writeFloat(100), "100");
  EXPECT_EQ(gv::writeFloat(0.5f), "0.5");
  EXPECT_EQ(gv::writeFloat(-210), "-210");
  // 0.1f is not exactly 0.1, but the shortest digits that lead back to the same float are enough.
  EXPECT_EQ(gv::writeFloat(0.1f), "0.1");
  EXPECT_EQ(gv::writePair({100, 100}), "100,100");
  EXPECT_EQ(gv::writeFlag(true), "True");
  EXPECT_EQ(gv::writeFlag(false), "False");
  // The values include one near the top of the float range and the smallest positive one, where a
  // fixed number of decimals would lose everything.
  for (float v :
       {0.1f, 1.0f / 3, 123456.78f, -1e-7f, 3.0e38f, std::numeric_limits<float>::denorm_min()}) {
    auto back = gv::readFloat(gv::writeFloat(v));
    ASSERT_TRUE(back.has_value()) << gv::writeFloat(v);
    EXPECT_EQ(*back, v);
  }
}

TEST(GaugeValues, RoundedTextTakesHalvesAwayFromZero) {
  EXPECT_EQ(gv::writeRounded(59.5f), "60");
  EXPECT_EQ(gv::writeRounded(59.49f), "59");
  EXPECT_EQ(gv::writeRounded(46.8f), "47");
  // Rounding half to even would give -2 here, and rounding half up would too.
  EXPECT_EQ(gv::writeRounded(-2.5f), "-3");
  // A small negative value must not show as "-0".
  EXPECT_EQ(gv::writeRounded(-0.4f), "0");
  EXPECT_EQ(gv::writeRounded(8000), "8000");
  EXPECT_EQ(gv::writeRounded(1234567.0f), "1234567");  // no separators
}

}  // namespace
}  // namespace velmorine
