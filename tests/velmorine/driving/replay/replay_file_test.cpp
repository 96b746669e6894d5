// The replay file: what goes in comes out, and nothing but a whole, unchanged replay is read.
#include "velmorine/driving/replay/replay_file.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace velmorine {
namespace {

// Encodes one varied replay and checks that decoding gives it back, then damages the bytes or the
// values and checks that decoding refuses them with the right reason. The tests rely on the file's
// layout: a 14-byte head with the version at byte 8 and the body length at bytes 10 to 13, then
// the body, then an 8-byte checksum over all that precedes it. Edits meant to get past the
// checksum go through resealed, while impossible values are set in the replay and sealed by
// encodeReplay itself.
Replay sample() {
  Replay r;
  ReplayHeader& h = r.header;
  h.contentVersion = 0x1234567890abcdefULL;
  h.car = "Saleen";
  h.level = 3;
  h.gameType = 4;
  h.scene = "test_track";
  h.levelScene = "mountains";
  h.random = {{1, 2, 3, 4}, 99};
  h.clock = {12.5, 12.48, 13.25, 1, 600};
  h.controlType = 2;
  h.abs = false;
  h.levelStars = 2;
  h.totalStars = 31;
  h.ratingDone = true;
  h.result = "win";
  h.stars = 3;
  h.timerTime = 43.18f;
  h.raceSeconds = 21.7;
  // Virtual frames, real-clock frames, a paused one and a raw step; controls that change now and
  // then, with presses.
  for (int i = 0; i < 300; ++i) {
    ReplayFrame f;
    f.seconds = i < 100 ? engine::Engine::kVirtualFrameSeconds
                        : static_cast<double>(200 + i % 37) * engine::Engine::kRealTickSeconds;
    // An odd step among the regular ones; it has to come back bit for bit like the others.
    if (i == 250) f.seconds = 0.0123456789;
    f.timeScale = (i >= 200 && i < 210) ? 0.0f : 1.0f;
    f.carRead = i >= 20;
    // Quantized up front, because the round trip compares controls for equality and a raw sine
    // value could lose digits in the file.
    f.controls.roll = quantizeControl(std::sin(i * 0.1f), -1, 1);
    f.controls.forward = i > 50 ? 1.0f : 0.0f;
    f.controls.reverse = i == 120 ? 0.5f : 0.0f;
    f.controls.tc = i < 150;
    f.controls.refresh = i == 77 ? 2 : 0;
    f.controls.switchCamera = i == 78 ? 1 : 0;
    // Must come last, as it undoes the controls set above. Frames 0 to 19 were not read by a car
    // and are expected back with default controls.
    if (!f.carRead) f.controls = DriverControls{};
    r.frames.push_back(f);
  }
  for (int i = 0; i < 50; ++i)
    r.poses.push_back({i * 0.1f,
                       {i * 3.017f, 1.5f, -i * 0.51f},
                       engine::Quat::euler(0, static_cast<float>(i * 7), 3).normalized()});
  r.splits = {11.25f, 22.5f, 34.017f};
  return r;
}

// The body bytes re-sealed with a valid checksum: an edit a checksum alone cannot catch.
std::string resealed(std::string bytes) {
  // 64-bit FNV-1a over everything but the last eight bytes.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // Written as i + 8 < size because size - 8 would wrap around for a short string. The store below
  // still needs at least eight bytes.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    // Without the cast a byte of 0x80 or more could be sign-extended and change the upper bits of
    // the hash too.
    h ^= static_cast<unsigned char>(bytes[i]);
    h *= 0x100000001b3ULL;
  }
  // Lowest byte first.
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>(h >> (8 * i));
  return bytes;
}

TEST(ReplayFile, RoundTripKeepsEveryFrameExactlyAndPosesToACentimetre) {
  const Replay in = sample();
  std::string error;
  const auto out = decodeReplay(encodeReplay(in), error);
  ASSERT_TRUE(out) << error;
  const ReplayHeader& a = in.header;
  const ReplayHeader& b = out->header;
  EXPECT_EQ(b.contentVersion, a.contentVersion);
  EXPECT_EQ(b.car, a.car);
  EXPECT_EQ(b.level, a.level);
  EXPECT_EQ(b.scene, a.scene);
  EXPECT_EQ(b.levelScene, a.levelScene);
  EXPECT_EQ(b.random, a.random);
  EXPECT_EQ(b.clock.time, a.clock.time);
  EXPECT_EQ(b.clock.fixedTime, a.clock.fixedTime);
  EXPECT_EQ(b.clock.frameCount, a.clock.frameCount);
  EXPECT_EQ(b.controlType, 2);
  EXPECT_FALSE(b.abs);
  // The sample never sets esp, so this checks that a default of true survives beside an abs of
  // false.
  EXPECT_TRUE(b.esp);
  EXPECT_TRUE(b.ratingDone);
  EXPECT_EQ(b.levelStars, 2);
  EXPECT_EQ(b.totalStars, 31);
  EXPECT_EQ(b.result, "win");
  // Compared as bits, so that not even a last-digit change passes.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(b.timerTime), std::bit_cast<std::uint32_t>(a.timerTime));
  // Fatal on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(out->frames.size(), in.frames.size());
  for (std::size_t i = 0; i < in.frames.size(); ++i) {
    const ReplayFrame& x = in.frames[i];
    const ReplayFrame& y = out->frames[i];
    EXPECT_EQ(std::bit_cast<std::uint64_t>(y.seconds), std::bit_cast<std::uint64_t>(x.seconds))
        << i;
    EXPECT_EQ(y.timeScale, x.timeScale) << i;
    EXPECT_EQ(y.carRead, x.carRead) << i;
    EXPECT_EQ(y.controls, x.controls) << i;
  }
  ASSERT_EQ(out->poses.size(), in.poses.size());
  for (std::size_t i = 0; i < in.poses.size(); ++i) {
    // Leaves room for rounding to a millisecond, at most 0.0005, plus a little float error.
    EXPECT_NEAR(out->poses[i].time, in.poses[i].time, 0.0006);
    EXPECT_LE((out->poses[i].position - in.poses[i].position).length(), 0.01f);
    const engine::Quat p = out->poses[i].rotation, q = in.poses[i].rotation;
    // A quaternion and its negative are the same rotation, hence the absolute value. A product
    // above 0.9999 means the two differ by less than about 1.6 degrees.
    EXPECT_GT(std::fabs(p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w), 0.9999f);
  }
  ASSERT_EQ(out->splits.size(), in.splits.size());
  for (std::size_t i = 0; i < in.splits.size(); ++i)
    EXPECT_NEAR(out->splits[i], in.splits[i], 0.0006);
}

// A file of the first format: the same body without its split count (an empty list is one byte).
TEST(ReplayFile, AFileOfTheFirstFormatReadsWithoutSplits) {
  Replay r = sample();
  // With no splits the count is a single byte at the very end of the body, which is what makes it
  // easy to cut out.
  r.splits.clear();
  std::string b = encodeReplay(r);
  // The checksum takes the last 8 bytes, so the ninth from the end is the split count.
  b.erase(b.size() - 9, 1);
  b[8] = 1;
  // Taken after the erase, so the length already lacks that byte: the whole file less the 14-byte
  // head and the 8-byte checksum.
  const std::uint32_t body = static_cast<std::uint32_t>(b.size() - 14 - 8);
  for (int i = 0; i < 4; ++i) b[10 + i] = static_cast<char>(body >> (8 * i));
  std::string error;
  // The edits above break the old checksum, so the bytes are sealed again before reading.
  const auto out = decodeReplay(resealed(b), error);
  ASSERT_TRUE(out) << error;
  EXPECT_EQ(out->frames.size(), r.frames.size());
  EXPECT_EQ(out->poses.size(), r.poses.size());
  EXPECT_TRUE(out->splits.empty());
}

TEST(ReplayFile, EveryTruncationAndEveryFlippedByteIsRefused) {
  const std::string bytes = encodeReplay(sample());
  std::string error;
  // Starts with the empty file and stops one byte short of the whole one.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(decodeReplay(std::string_view(bytes).substr(0, n), error)) << n;
    EXPECT_FALSE(error.empty());
    // An error has to fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Steps by 7 to save time; any eight bytes in a row, the checksum included, are still hit at
  // least once.
  for (std::size_t i = 0; i < bytes.size(); i += 7) {
    std::string edited = bytes;
    edited[i] = static_cast<char>(edited[i] ^ 0x20);
    EXPECT_FALSE(decodeReplay(edited, error)) << i;
  }
  // The original bytes are intact here, so the refusal must name the extra byte and not the
  // checksum.
  EXPECT_FALSE(decodeReplay(bytes + "x", error));
  EXPECT_EQ(error, "the file has bytes after its end");
}

TEST(ReplayFile, RefusalsNameTheirReason) {
  std::string error;
  struct Case {
    const char* name;
    std::function<std::string()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"foreign", [] { return std::string("{\"t\":0.5,\"press\":\"GasPedal\"}\n"); },
       "not a replay file"},
      {"truncated", [] { return encodeReplay(sample()).substr(0, 40); }, "the file is truncated"},
      {"edited",
       [] {
         std::string b = encodeReplay(sample());
         // Byte 30 lies in the body, past the 14-byte head, and is not sealed again, so the
         // checksum is what fails.
         b[30] = static_cast<char>(b[30] ^ 1);
         return b;
       },
       "the checksum does not match"},
      {"newer format",
       [] {
         std::string b = encodeReplay(sample());
         b[8] = 3;
         // Sealed again so that the version is the only thing wrong.
         return resealed(b);
       },
       "replay format version 3 is not one of the supported 1 to 2"},
      {"splits going back",
       [] {
         Replay r = sample();
         // Splits are numbered from 0: 3 comes after 5, so split 1 is the one refused.
         r.splits = {5, 3};
         return encodeReplay(r);
       },
       "split 1 is impossible"},
      {"step longer than a frame may be",
       [] {
         Replay r = sample();
         r.frames[5].seconds = 0.3;
         return encodeReplay(r);
       },
       "frame 5 has an impossible step"},
      {"negative step",
       [] {
         Replay r = sample();
         r.frames[7].seconds = -0.01;
         return encodeReplay(r);
       },
       "frame 7 has an impossible step"},
      {"not-a-number step",
       [] {
         Replay r = sample();
         // Every ordered comparison with a NaN is false, so a plain "below 0 or above the limit"
         // test would let it through.
         r.frames[9].seconds = std::numeric_limits<double>::quiet_NaN();
         return encodeReplay(r);
       },
       "frame 9 has an impossible step"},
      {"time scale",
       [] {
         Replay r = sample();
         // Zero is a valid scale, as the sample's paused frames show; a negative one is not.
         r.frames[3].timeScale = -1;
         return encodeReplay(r);
       },
       "frame 3 has an impossible time scale"},
      {"all-zero random state",
       [] {
         Replay r = sample();
         r.header.random.words = {0, 0, 0, 0};
         return encodeReplay(r);
       },
       "the random state is all zero"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(decodeReplay(c.make(), error)) << c.name;
    // rfind with position 0 matches only at the start, so a message may carry more detail after
    // the reason.
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.name << ": " << error;
  }
}

TEST(ReplayFile, ReadingAFileNamesIt) {
  std::string error;
  EXPECT_FALSE(readReplayFile("/nonexistent/run.vmr", error));
  // The path comes first, then the system's own text for a missing file.
  EXPECT_EQ(error, "/nonexistent/run.vmr: cannot be read: No such file or directory");
}

}  // namespace
}  // namespace velmorine
