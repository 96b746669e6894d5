/*
 * Checks the compact binary form of a car's network state, from a single record up to a frame of
 * several. Values go into a StateWriter, encode() turns them into a count byte, packed kind codes
 * and payload, and StateReader::parse() checks those bytes before the values are read back in the
 * order they were written. Refusal shows in return values: a refused write leaves encode() empty,
 * and bad bytes give no reader. A frame builds on this as one full record followed by changes.
 * Bytes put together by hand reach input that the writer itself would refuse to produce.
 */
#include "engine/net/state_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/net/byte_stream.hpp"
#include "engine/net/quantize.hpp"

using engine::Quat;
using engine::StateReader;
using engine::StateWriter;
using engine::Vec3;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The car record: four inputs, position, rotation, velocity, angular velocity.
StateWriter carRecord(Vec3 position, Quat rotation) {
  StateWriter w;
  // The order of these calls is the record's layout: elements 0 to 3 are inputs, 4 the position, 5
  // the rotation, 6 and 7 the velocities. The reads in the tests and valuesOf() depend on it.
  w.writeUnit(0.5f);
  w.writeUnit(1.0f);
  w.writeUnit(0.0f);
  w.writeUnit(-0.25f);
  w.writePosition(position);
  w.writeQuat(rotation);
  w.writeVelocity({12.5f, -0.75f, 30.1f});
  w.writeVelocity({0.1f, 2.0f, -0.3f});
  return w;
}
}  // namespace

TEST(StateRecord, CarRecordRoundTripsCompactly) {
  Quat rot = Quat::euler(5, 130, -3);
  auto bytes = carRecord({412.3f, 17.25f, -980.5f}, rot).encode();
  // 1 count + 3 kind bytes + 4*1 + 9 + 4 + 6 + 6.
  EXPECT_EQ(bytes.size(), 33u);
  auto r = StateReader::parse(bytes);
  ASSERT_TRUE(r.has_value());
  // The tolerance is half a step on a scale of 127. 0.5 * 127 = 63.5 lies midway between two
  // steps, so this is the worst case, while 1 and 0 fall on steps and must come back exactly.
  EXPECT_NEAR(r->readFloat(), 0.5f, 0.5f / 127);
  EXPECT_EQ(r->readFloat(), 1.0f);
  EXPECT_EQ(r->readFloat(), 0.0f);
  EXPECT_NEAR(r->readFloat(), -0.25f, 0.5f / 127);
  Vec3 p = r->readVec3();
  EXPECT_NEAR(p.x, 412.3f, 1e-3f);
  EXPECT_NEAR(p.y, 17.25f, 1e-3f);
  EXPECT_NEAR(p.z, -980.5f, 1e-3f);
  EXPECT_LT(engine::angle(r->readQuat(), rot), 0.25f);
  Vec3 v = r->readVec3();
  EXPECT_NEAR(v.x, 12.5f, 0.01f);
  // Half floats between 16 and 32 are 1/64 apart, so 30.1 can be off by up to about 0.008; 12.5 is
  // exactly representable.
  EXPECT_NEAR(v.z, 30.1f, 0.02f);
  EXPECT_NEAR(r->readVec3().y, 2.0f, 0.01f);
  EXPECT_FALSE(r->failed());
  EXPECT_EQ(r->remaining(), 0);
}

TEST(StateRecord, OutOfRangeValuesFallBackToExactFloats) {
  StateWriter w;
  w.writePosition({20000.0f, 0, 0});
  // The largest finite half float is 65504, so 1e6 cannot use the short form and has to be kept as
  // full floats.
  w.writeVelocity({0, 1e6f, 0});
  w.writeFloat(123456.789f);
  auto r = StateReader::parse(w.encode());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->readVec3().x, 20000.0f);
  EXPECT_EQ(r->readVec3().y, 1e6f);
  EXPECT_EQ(r->readFloat(), 123456.789f);
}

TEST(StateRecord, ReadingTheWrongTypeOrPastTheEndFails) {
  StateWriter w;
  w.writeFloat(1);
  w.writeVec3({1, 2, 3});
  auto r = StateReader::parse(w.encode());
  ASSERT_TRUE(r);
  // The first element is a float, so asking for a rotation yields the identity as a harmless
  // default and marks the reader as failed.
  EXPECT_EQ(r->readQuat(), Quat::identity());
  EXPECT_TRUE(r->failed());

  auto r2 = StateReader::parse(w.encode());
  r2->readFloat();
  r2->readVec3();
  EXPECT_FALSE(r2->failed());
  // Both elements are used up by now; one more read has to set the failure flag, which was still
  // clear after the two matching reads.
  r2->readFloat();
  EXPECT_TRUE(r2->failed());
}

TEST(StateRecord, WriterRefusesNonFiniteValuesAndNonUnitRotations) {
  struct Case {
    const char* name;
    void (*write)(StateWriter&);
  };
  const Case cases[] = {
      {"NaN float", [](StateWriter& w) { w.writeFloat(kNaN); }},
      {"infinite input", [](StateWriter& w) { w.writeUnit(INFINITY); }},
      {"NaN position",
       [](StateWriter& w) {
         w.writePosition({0, kNaN, 0});
       }},
      {"NaN velocity",
       [](StateWriter& w) {
         w.writeVelocity({kNaN, 0, 0});
       }},
      {"long rotation",
       [](StateWriter& w) {
         w.writeQuat({0, 0, 0, 2});
       }},
      {"zero rotation",
       [](StateWriter& w) {
         w.writeQuat({0, 0, 0, 0});
       }},
      {"NaN rotation",
       [](StateWriter& w) {
         w.writeQuat({kNaN, 0, 0, 1});
       }},
      {"too many elements",
       [](StateWriter& w) {
         // The loop writes one element more than the limit by itself, on top of the one the test
         // loop wrote first.
         for (int i = 0; i <= engine::kMaxStateElements; ++i) w.writeFloat(1);
       }},
  };
  for (const auto& c : cases) {
    StateWriter w;
    // A valid element goes in first, so an empty encode() shows that one refused write discards
    // the whole record, not just the bad value.
    w.writeFloat(1);
    c.write(w);
    EXPECT_FALSE(w.ok()) << c.name;
    EXPECT_TRUE(w.encode().empty()) << c.name;
  }
}

TEST(StateRecord, ParserRejectsCraftedRecords) {
  auto floatRecord = [](float v) {
    // ByteWriter stores the float unchecked, which lets NaN and infinity reach the parser;
    // StateWriter would refuse them.
    engine::ByteWriter w;
    w.u8(1);
    w.u8(0);  // Float32
    w.f32(v);
    return w.take();
  };
  EXPECT_TRUE(StateReader::parse(floatRecord(2.0f)));
  EXPECT_FALSE(StateReader::parse(floatRecord(kNaN)));
  EXPECT_FALSE(StateReader::parse(floatRecord(-INFINITY)));

  // A rotation code whose three components leave no room for a unit quaternion.
  engine::ByteWriter bad;
  bad.u8(1);
  bad.u8(5);  // QuatSmallest3
  // The low two bits choose the component left out and three 10-bit fields hold the others. Their
  // squares add up to more than 1 here, so the missing component would need the root of a negative
  // number.
  bad.u32(3u | (1022u << 2) | (1022u << 12) | (1022u << 22));
  EXPECT_FALSE(StateReader::parse(bad.bytes()));

  // Half-float infinity in a velocity.
  engine::ByteWriter inf;
  inf.u8(1);
  inf.u8(3);
  inf.u16(0x7c00);
  inf.u16(0);
  inf.u16(0);
  EXPECT_FALSE(StateReader::parse(inf.bytes()));

  auto good = floatRecord(1.0f);
  auto trailing = good;
  trailing.push_back(0);
  EXPECT_FALSE(StateReader::parse(trailing));
  auto shortRecord = good;
  shortRecord.pop_back();
  EXPECT_FALSE(StateReader::parse(shortRecord));
  auto badKind = good;
  // Kinds take three bits each, so 7 fits its field but names no known kind.
  badKind[1] = 7;
  EXPECT_FALSE(StateReader::parse(badKind));
  auto strayBits = good;
  strayBits[1] = 0x08;  // kind 0 plus a bit beyond the last kind
  EXPECT_FALSE(StateReader::parse(strayBits));
  EXPECT_FALSE(StateReader::parse({}));
  std::vector<std::uint8_t> zeroCount = {0};
  EXPECT_FALSE(StateReader::parse(zeroCount));
}

namespace {
// Every value of a car record, in order.
std::vector<float> valuesOf(StateReader r) {
  std::vector<float> out;
  const int n = r.count();
  for (int i = 0; i < n; ++i) {
    // Each read must match the element's kind, or the reader fails and the check after the loop
    // reports it. The reader is taken by value, so the caller's own read position stays put.
    if (i < 4) {
      out.push_back(r.readFloat());
    } else if (i == 5) {
      Quat q = r.readQuat();
      out.insert(out.end(), {q.x, q.y, q.z, q.w});
    } else {
      Vec3 v = r.readVec3();
      out.insert(out.end(), {v.x, v.y, v.z});
    }
  }
  EXPECT_FALSE(r.failed());
  return out;
}

// A car along a bend at 30 m/s, one record every 40 ms; the angular velocity crosses zero.
std::vector<StateWriter> drivingCar(int records, float startSeconds = 0) {
  std::vector<StateWriter> out;
  for (int i = 0; i < records; ++i) {
    const float t = startSeconds + 0.04f * static_cast<float>(i);
    StateWriter w;
    w.writeUnit(std::sin(t));
    w.writeUnit(1.0f);
    w.writeUnit(0.0f);
    w.writeUnit(0.0f);
    w.writePosition({400 + 30 * std::cos(t), 12.5f + 0.01f * t, -300 + 30 * std::sin(t)});
    w.writeQuat(Quat::euler(0, t * 57.3f, 2));
    w.writeVelocity({-30 * std::sin(t), 0.01f, 30 * std::cos(t)});
    // The y part, 1 - t, turns negative at t = 1. Starting at 0.9 s that falls between the third
    // record (0.98 s) and the fourth (1.02 s), and it flips the sign bit of the half float.
    w.writeVelocity({0.001f * std::cos(5 * t), 1 - t, -0.02f});
    out.push_back(std::move(w));
  }
  return out;
}
}  // namespace

TEST(StateFrame, RecordsComeBackExactlyAsTheirOwnRecordsWouldAndSmaller) {
  for (int n = 1; n <= engine::kMaxFrameRecords; ++n) {
    SCOPED_TRACE(n);
    const auto records = drivingCar(n, 0.9f);  // 0.9 s in: the angular velocity's y turns sign
    const auto frame = engine::encodeStateFrame(records);
    ASSERT_FALSE(frame.empty());
    auto decoded = engine::parseStateFrame(frame);
    ASSERT_TRUE(decoded.has_value());
    ASSERT_EQ(decoded->size(), static_cast<std::size_t>(n));
    std::size_t separately = 0;
    for (int i = 0; i < n; ++i) {
      const auto alone = records[i].encode();
      separately += alone.size();
      auto expected = StateReader::parse(alone);
      ASSERT_TRUE(expected);
      // The comparison is exact, so a frame may not add any error of its own, nor let one build up
      // from record to record.
      EXPECT_EQ(valuesOf((*decoded)[i]), valuesOf(*expected));
      EXPECT_EQ((*decoded)[i].laterInFrame(), n - 1 - i);
    }
    if (n == 1) {
      EXPECT_EQ(frame, records[0].encode()) << "a frame of one is the record itself";
    }
    // Each later record costs at most two thirds of a full one.
    EXPECT_LE(frame.size(), 33 + (n - 1) * 22u) << "separately " << separately;
  }
}

TEST(StateFrame, EncoderRefusesWhatCannotShareAFrame) {
  auto records = drivingCar(2);
  StateWriter other;
  other.writeFloat(1);
  EXPECT_TRUE(engine::encodeStateFrame(std::vector<StateWriter>{records[0], other}).empty());
  EXPECT_TRUE(engine::encodeStateFrame(drivingCar(engine::kMaxFrameRecords + 1)).empty());
  EXPECT_TRUE(engine::encodeStateFrame(std::vector<StateWriter>{}).empty());
  StateWriter broken = drivingCar(1)[0];
  // Both writers get one extra float after the same car record, so the refused NaN is what sets
  // them apart, not a different layout.
  broken.writeFloat(kNaN);
  StateWriter same = drivingCar(1)[0];
  same.writeFloat(1);
  EXPECT_TRUE(engine::encodeStateFrame(std::vector<StateWriter>{same, broken}).empty());
}

TEST(StateFrame, ParserRejectsCraftedFrames) {
  // A position record: the base, then one change of `dx` steps on x.
  auto positionFrame = [](float x, std::int32_t dx, std::uint8_t mask = 0) {
    StateWriter w;
    w.writePosition({x, 0, 0});
    engine::ByteWriter b;
    b.raw(w.encode());
    // The mask has one bit per element, and a set bit means unchanged. With mask 0 the three
    // signed changes for x, y and z must follow; with a single element, bit 1 has nothing to refer
    // to.
    b.u8(mask);
    b.svarint(dx);
    b.svarint(0);
    b.svarint(0);
    return b.take();
  };
  EXPECT_TRUE(engine::parseStateFrame(positionFrame(1, 1024)));
  EXPECT_FALSE(engine::parseStateFrame(positionFrame(8191, 1 << 20))) << "past the 24-bit range";
  EXPECT_FALSE(engine::parseStateFrame(positionFrame(1, 1, 0x02))) << "stray mask bit";
  auto truncated = positionFrame(1, 1024);
  truncated.pop_back();
  EXPECT_FALSE(engine::parseStateFrame(truncated));

  // A velocity changed into half-float infinity.
  StateWriter v;
  v.writeVelocity({60000, 0, 0});
  engine::ByteWriter inf;
  inf.raw(v.encode());
  inf.u8(0);
  // The change is added to the half float's bit pattern. 60000 is 0x7b53, so a step of 173 lands
  // on 0x7c00, which is infinity, although the base record was valid.
  inf.svarint(0x7c00 - engine::quantize::toHalf(60000));
  inf.svarint(0);
  inf.svarint(0);
  EXPECT_FALSE(engine::parseStateFrame(inf.bytes()));

  // More records than a frame may carry: every later one unchanged (a mask byte each).
  StateWriter one;
  one.writeFloat(1);
  auto crowded = one.encode();
  // The full record plus kMaxFrameRecords - 1 mask bytes makes exactly the largest allowed frame;
  // the byte added afterwards makes it one too many.
  for (int i = 1; i < engine::kMaxFrameRecords; ++i) crowded.push_back(1);
  EXPECT_TRUE(engine::parseStateFrame(crowded));
  crowded.push_back(1);
  EXPECT_FALSE(engine::parseStateFrame(crowded));
}
