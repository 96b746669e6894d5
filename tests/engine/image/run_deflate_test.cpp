#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/image/run_deflate.hpp"

namespace {

// Inflates a raw deflate stream with zlib; empty with `ok` false when zlib refuses it or the
// stream does not end where the bytes do.
std::vector<std::uint8_t> inflateRaw(const std::vector<std::uint8_t>& deflated, bool& ok) {
  z_stream z{};
  ok = false;
  if (inflateInit2(&z, -15) != Z_OK) return {};
  std::vector<std::uint8_t> out(1 << 22);
  z.next_in = const_cast<std::uint8_t*>(deflated.data());
  z.avail_in = uInt(deflated.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int rc = inflate(&z, Z_FINISH);
  ok = rc == Z_STREAM_END && z.avail_in == 0;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> runsOfEveryLength() {
  std::vector<std::uint8_t> v;
  for (int n = 1; n <= 600; ++n) v.insert(v.end(), std::size_t(n), std::uint8_t(n));
  return v;
}

// Symbol k appears fib(k) times: an optimal code would be 25 bits deep, past deflate's 15.
std::vector<std::uint8_t> fibonacciCounts() {
  std::vector<std::uint8_t> v;
  std::size_t a = 1, b = 1;
  for (int k = 0; k < 26; ++k, b = a + b, a = b - a)
    for (std::size_t i = 0; i < a; ++i) v.push_back(std::uint8_t(k * 7 % 256));
  std::shuffle(v.begin(), v.end(), std::mt19937(5));
  return v;
}

std::vector<std::uint8_t> randomBytes(std::size_t n, int alphabet) {
  std::mt19937 rng(11);
  std::vector<std::uint8_t> v(n);
  for (std::uint8_t& b : v) b = std::uint8_t(rng() % unsigned(alphabet));
  return v;
}

}  // namespace

// Every input comes back byte for byte through zlib, alone and as several calls joined into one
// stream: nothing, one byte, one long run, runs of every length (each length code and its extra
// bits), all literals, a two-byte alphabet, and counts whose best code is too deep for deflate.
TEST(RunDeflate, RoundTripsThroughZlibAloneAndJoined) {
  const struct {
    std::string name;
    std::vector<std::uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"one long run", std::vector<std::uint8_t>(100000, 7)},
      {"runs of every length", runsOfEveryLength()},
      {"random bytes", randomBytes(70000, 256)},
      {"two symbols", randomBytes(5000, 2)},
      {"fibonacci counts", fibonacciCounts()},
  };
  std::vector<std::uint8_t> joined, joinedInput;
  for (const auto& c : cases) {
    std::vector<std::uint8_t> alone;
    engine::deflateRuns(c.data.data(), c.data.size(), true, alone);
    bool ok = false;
    EXPECT_EQ(inflateRaw(alone, ok), c.data) << c.name;
    EXPECT_TRUE(ok) << c.name;
    engine::deflateRuns(c.data.data(), c.data.size(), false, joined);
    joinedInput.insert(joinedInput.end(), c.data.begin(), c.data.end());
  }
  const std::vector<std::uint8_t> tail = {1, 2, 3};
  engine::deflateRuns(tail.data(), tail.size(), true, joined);
  joinedInput.insert(joinedInput.end(), tail.begin(), tail.end());
  bool ok = false;
  EXPECT_EQ(inflateRaw(joined, ok), joinedInput);
  EXPECT_TRUE(ok);
}

// Runs are matched: a long run costs a few bytes, not one per byte.
TEST(RunDeflate, ALongRunTakesAFewBytes) {
  const std::vector<std::uint8_t> run(100000, 7);
  std::vector<std::uint8_t> out;
  engine::deflateRuns(run.data(), run.size(), true, out);
  EXPECT_LT(out.size(), 300u);
}
