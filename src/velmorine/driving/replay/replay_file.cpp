/*
 * Converts a Replay to and from the bytes of a replay file. encodeReplay() writes header, frames,
 * poses and splits into a body and wraps it in magic, version, length and checksum; decodeReplay()
 * checks that wrapping before it reads the sections in the same order. Frames, poses and splits
 * are largely stored as changes from the entry before, so a writer and its reader keep the same
 * running values and have to be changed together. Reader holds on to its first error, and a body
 * that causes one yields no Replay.
 */
#include "velmorine/driving/replay/replay_file.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/platform/file_reader.hpp"

namespace velmorine {
namespace {

constexpr char kMagic[8] = {'V', 'M', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr std::size_t kPrefix = 8 + 2 + 4;  // magic, version, body length
constexpr std::size_t kTrailer = 8;         // checksum

// Frame flags: which values follow.
enum : std::uint8_t {
  kStepChanged = 1,
  kScaleChanged = 2,
  kCarRead = 4,
  kRollChanged = 8,
  kPedalsChanged = 16,
  kAssistsChanged = 32,
  kPresses = 64,
};
// The sum of the flags above, 1 + 2 + 4 + 8 + 16 + 32 + 64. A new flag has to be added here too,
// or readFrames() refuses the frames that carry it.
constexpr std::uint8_t kKnownFlags = 127;

// A frame's length is stored as one code: 0 for the virtual step, 1 for a raw double that follows,
// and 2 + n for n ticks of the real clock, so 34 ticks become code 36.
constexpr std::uint64_t kStepVirtual = 0;
constexpr std::uint64_t kStepRaw = 1;
constexpr std::uint64_t kStepTicks = 2;
constexpr long long kMaxTicks = 2500;  // Engine::kMaxFrameSeconds in real-clock ticks

constexpr float kPoseUnit = 0.01f;        // positions in centimetres
constexpr float kPoseRotation = 32767.f;  // quaternion components
constexpr float kPoseTime = GhostPose::kTimeStep;
constexpr float kMaxCoordinate = 1e6f;

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The unsigned loop variable keeps bytes from 128 up from being sign-extended into the high bits
  // of h.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Finds the shortest code that gives back the very same double. Ticks are used when multiplying
// them out again hits the value exactly; a step that misses by one bit goes out raw, since exact
// playback depends on the precise length.
std::uint64_t stepCode(double seconds) {
  if (seconds == engine::Engine::kVirtualFrameSeconds) return kStepVirtual;
  const double ticks = std::round(seconds / engine::Engine::kRealTickSeconds);
  if (ticks >= 0 && ticks <= kMaxTicks &&
      static_cast<double>(static_cast<long long>(ticks)) * engine::Engine::kRealTickSeconds ==
          seconds)
    return kStepTicks + static_cast<std::uint64_t>(ticks);
  return kStepRaw;
}

class Writer {
 public:
  std::string out;
  void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  // Low byte first, whatever the machine's own order: 0x1234 in two bytes is written as 34 12.
  void fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Seven bits to a byte, lowest first, with the high bit set while more follow. 300 becomes AC
  // 02: the low seven bits 2C plus the marker, then the remaining 2.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      u8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    u8(static_cast<std::uint8_t>(v));
  }
  // Interleaves the signs so that small changes either way stay short: 0, -1, 1, -2 become 0, 1,
  // 2, 3. The shift by 63 gives all ones for a negative number, which flips the doubled value.
  void zigzag(std::int64_t v) {
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  // The bits are copied rather than the value converted, so a float comes back identical.
  void f32(float v) { fixed(std::bit_cast<std::uint32_t>(v), 4); }
  void f64(double v) { fixed(std::bit_cast<std::uint64_t>(v), 8); }
  void text(const std::string& s) {
    varint(s.size());
    out += s;
  }
};

// Every read checks what is left; the first failure sticks and names itself.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  std::string error;
  bool ok() const { return error.empty(); }
  bool atEnd() const { return pos_ == in_.size(); }

  // Returns false so that a check can fail and return in one statement. Later errors are dropped,
  // since they may just follow from the first.
  bool fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  std::uint8_t u8() {
    if (pos_ >= in_.size()) {
      fail("the file ends early");
      return 0;
    }
    return static_cast<std::uint8_t>(in_[pos_++]);
  }
  // Past the end u8() yields zeros, so a short input gives a partly filled number; callers have to
  // look at ok() before they use it.
  std::uint64_t fixed(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(u8()) << (8 * i);
    return v;
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, at shifts 0 to 63. If the tenth still announces another, the number is
    // refused, so the loop ends on any input.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = u8();
      if (!ok()) return 0;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("a number is too long");
    return 0;
  }
  std::int64_t zigzag() {
    const std::uint64_t v = varint();
    // Undoes the writer's interleaving: 5 has its low bit set, so 5 >> 1 = 2 is flipped by -1 and
    // gives -3.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  float f32() { return std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4))); }
  double f64() { return std::bit_cast<double>(fixed(8)); }
  std::string text(const char* what) {
    const std::uint64_t n = varint();
    if (!ok()) return {};
    // The length is compared with what is left, because pos_ + n could wrap around for a huge n.
    if (n > replay_limits::kMaxName || n > in_.size() - pos_) {
      fail(std::string(what) + " is too long");
      return {};
    }
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    // Bytes from 0x80 up pass, so names in UTF-8 are accepted.
    for (unsigned char c : s)
      if (c < 0x20 || c == 0x7f) {
        fail(std::string(what) + " holds a control character");
        return {};
      }
    return s;
  }
  // An integer read as varint that must lie in lo..hi.
  long long bounded(const char* what, long long lo, long long hi) {
    const std::uint64_t v = varint();
    if (!ok()) return lo;
    // The upper limit is tested unsigned, before the cast could turn a huge number negative; hi
    // must therefore not be negative itself. On failure the caller gets lo, a value within the
    // range.
    if (v > static_cast<std::uint64_t>(hi) || static_cast<long long>(v) < lo) {
      fail(std::string(what) + " is out of range");
      return lo;
    }
    return static_cast<long long>(v);
  }
  bool finite(const char* what, double v) {
    if (std::isfinite(v)) return true;
    return fail(std::string(what) + " is not a finite number");
  }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// Rounds to the nearest step. A value made by fromSteps() may lie a hair below its step after the
// division, and plain truncation would then lose one.
int controlSteps(float value) {
  return static_cast<int>(std::lround(value * static_cast<float>(kControlSteps)));
}
float fromSteps(long long steps) {
  return static_cast<float>(steps) / static_cast<float>(kControlSteps);
}

// The order of these calls is the file format; readHeader() takes the fields in exactly this
// order.
void writeHeader(Writer& w, const ReplayHeader& h) {
  w.fixed(h.contentVersion, 8);
  w.text(h.car);
  // A negative int would become a huge unsigned number here, which the reader's range check turns
  // down.
  w.varint(static_cast<std::uint64_t>(h.level));
  w.varint(static_cast<std::uint64_t>(h.gameType));
  w.text(h.scene);
  w.text(h.levelScene);
  for (std::uint64_t word : h.random.words) w.fixed(word, 8);
  w.fixed(h.random.seed, 8);
  w.f64(h.clock.time);
  w.f64(h.clock.fixedTime);
  w.f64(h.clock.unscaledTime);
  w.f32(h.clock.timeScale);
  w.varint(static_cast<std::uint64_t>(h.clock.frameCount));
  w.varint(static_cast<std::uint64_t>(h.controlType));
  w.varint(static_cast<std::uint64_t>(h.weather));
  // One bit for each setting: esp and tc on with the others off gives 1 + 4 = 5.
  w.u8(static_cast<std::uint8_t>((h.esp ? 1 : 0) | (h.abs ? 2 : 0) | (h.tc ? 4 : 0) |
                                 (h.ratingDone ? 8 : 0)));
  w.varint(static_cast<std::uint64_t>(h.levelStars));
  w.varint(static_cast<std::uint64_t>(h.totalStars));
  // Any other text is stored as 0 and comes back as "unfinished".
  w.u8(h.result == "win" ? 1 : h.result == "loss" ? 2 : 0);
  w.varint(static_cast<std::uint64_t>(h.stars));
  w.f32(h.timerTime);
  w.f64(h.raceSeconds);
}

// Does not stop at the first failed read: the remaining fields get harmless defaults or leftovers,
// and decodeReplay() discards the whole replay because r.ok() is false.
void readHeader(Reader& r, ReplayHeader& h) {
  h.contentVersion = r.fixed(8);
  h.car = r.text("the car name");
  h.level = static_cast<int>(r.bounded("the level", 0, 99));
  h.gameType = static_cast<int>(r.bounded("the game type", 0, 4));
  h.scene = r.text("the scene name");
  h.levelScene = r.text("the level's scene name");
  bool anyWord = false;
  for (std::uint64_t& word : h.random.words) {
    word = r.fixed(8);
    anyWord = anyWord || word != 0;
  }
  h.random.seed = r.fixed(8);
  // One word other than zero is enough; the seed does not count towards this test.
  if (r.ok() && !anyWord) r.fail("the random state is all zero");
  h.clock.time = r.f64();
  h.clock.fixedTime = r.f64();
  h.clock.unscaledTime = r.f64();
  h.clock.timeScale = r.f32();
  h.clock.frameCount = static_cast<long>(r.bounded("the frame count", 0, 1LL << 40));
  // Has to come before the range test below, where a NaN would slip through because comparisons
  // with it are false.
  if (r.ok() &&
      (!r.finite("the clock", h.clock.time) || !r.finite("the clock", h.clock.fixedTime) ||
       !r.finite("the clock", h.clock.unscaledTime) ||
       !r.finite("the time scale", h.clock.timeScale)))
    return;
  // The physics clock may run up to one second ahead of the game clock: with time at 12, a
  // fixedTime of 12.02 passes and 13.5 does not.
  if (r.ok() && (h.clock.time < 0 || h.clock.unscaledTime < 0 || h.clock.fixedTime < 0 ||
                 h.clock.fixedTime > h.clock.time + 1 || h.clock.timeScale < 0 ||
                 h.clock.timeScale > 100 || h.clock.time > 1e9 || h.clock.unscaledTime > 1e9))
    r.fail("the start clock is impossible");
  h.controlType = static_cast<int>(r.bounded("the control type", 0, 3));
  h.weather = static_cast<int>(r.bounded("the weather choice", 0, 2));
  const std::uint8_t bits = r.u8();
  // 15 covers the four setting bits, so a fifth setting needs this mask widened.
  if (r.ok() && (bits & ~15u)) r.fail("unknown setting bits");
  h.esp = bits & 1;
  h.abs = bits & 2;
  h.tc = bits & 4;
  h.ratingDone = bits & 8;
  h.levelStars = static_cast<int>(r.bounded("the level's stars", 0, 3));
  h.totalStars = static_cast<int>(r.bounded("the total stars", 0, 1000));
  const std::uint8_t result = r.u8();
  if (r.ok() && result > 2) r.fail("the result is unknown");
  h.result = result == 1 ? "win" : result == 2 ? "loss" : "unfinished";
  h.stars = static_cast<int>(r.bounded("the stars", 0, 3));
  h.timerTime = r.f32();
  h.raceSeconds = r.f64();
  if (r.ok()) {
    r.finite("the recorded clock", h.timerTime);
    r.finite("the recorded race time", h.raceSeconds);
  }
}

// Writes for each frame a byte of flags and then just what changed. code, scale and last begin at
// the same values as in readFrames(), so even the first frame can leave things out. A frame like
// the one before it, without presses, takes a single byte unless its step is raw.
void writeFrames(Writer& w, const std::vector<ReplayFrame>& frames) {
  w.varint(frames.size());
  std::uint64_t code = kStepVirtual;
  float scale = 1;
  DriverControls last;
  for (const ReplayFrame& f : frames) {
    const std::uint64_t c = stepCode(f.seconds);
    // Compared in rounded form, because that is what the reader will hold; a change smaller than
    // one step writes nothing.
    const DriverControls q = quantized(f.controls);
    std::uint8_t flags = 0;
    // A raw step is flagged even after another raw step: the code stays 1, but the length itself
    // has to be sent again.
    if (c != code || c == kStepRaw) flags |= kStepChanged;
    // Comparing bits also catches a change that == would miss, such as 0 against -0.
    if (std::bit_cast<std::uint32_t>(f.timeScale) != std::bit_cast<std::uint32_t>(scale))
      flags |= kScaleChanged;
    if (f.carRead) {
      flags |= kCarRead;
      if (q.roll != last.roll) flags |= kRollChanged;
      if (q.forward != last.forward || q.reverse != last.reverse || q.handBrake != last.handBrake)
        flags |= kPedalsChanged;
      if (q.esp != last.esp || q.abs != last.abs || q.tc != last.tc) flags |= kAssistsChanged;
      // Presses are counts that belong to one frame, so they are sent whole and not compared with
      // last.
      if (q.switchCamera || q.refresh) flags |= kPresses;
    }
    w.u8(flags);
    if (flags & kStepChanged) {
      // Going from 34 to 35 ticks, code 36 to 37, writes +1 in one byte.
      w.zigzag(static_cast<std::int64_t>(c) - static_cast<std::int64_t>(code));
      if (c == kStepRaw) w.f64(f.seconds);
      code = c;
    }
    if (flags & kScaleChanged) {
      w.f32(f.timeScale);
      scale = f.timeScale;
    }
    // Steering is sent as a change in steps, so 10 to 7 writes -3. The pedals below are sent as
    // full values.
    if (flags & kRollChanged) w.zigzag(controlSteps(q.roll) - controlSteps(last.roll));
    if (flags & kPedalsChanged) {
      w.varint(static_cast<std::uint64_t>(controlSteps(q.forward)));
      w.varint(static_cast<std::uint64_t>(controlSteps(q.reverse)));
      w.varint(static_cast<std::uint64_t>(controlSteps(q.handBrake)));
    }
    if (flags & kAssistsChanged)
      w.u8(static_cast<std::uint8_t>((q.esp ? 1 : 0) | (q.abs ? 2 : 0) | (q.tc ? 4 : 0)));
    if (flags & kPresses) {
      w.varint(static_cast<std::uint64_t>(q.switchCamera));
      w.varint(static_cast<std::uint64_t>(q.refresh));
    }
    // A frame without a read leaves last alone, so the next read is compared with the previous
    // read and not with an empty frame.
    if (f.carRead) {
      last = q;
      last.switchCamera = last.refresh = 0;
    }
  }
}

void readFrames(Reader& r, std::vector<ReplayFrame>& frames) {
  const auto count =
      static_cast<std::size_t>(r.bounded("the frame count", 0, replay_limits::kMaxFrames));
  if (!r.ok()) return;
  // The count is just a claim until the frames have been read, so at most 65536 are reserved up
  // front; longer races grow the list as they go.
  frames.reserve(std::min<std::size_t>(count, 1 << 16));
  std::int64_t code = kStepVirtual;
  double rawSeconds = 0;
  float scale = 1;
  DriverControls last;
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    ReplayFrame f;
    const std::uint8_t flags = r.u8();
    if (!r.ok()) return;
    if (flags & ~kKnownFlags) {
      r.fail("frame " + std::to_string(i) + " has unknown flags");
      return;
    }
    // Such values would change last for a frame that has no controls, something writeFrames() does
    // not produce.
    if ((flags & (kRollChanged | kPedalsChanged | kAssistsChanged | kPresses)) &&
        !(flags & kCarRead)) {
      r.fail("frame " + std::to_string(i) + " has controls the car did not read");
      return;
    }
    if (flags & kStepChanged) {
      const std::int64_t delta = r.zigzag();
      // Bounding the change first keeps the addition to code far away from overflow.
      if (delta > (1LL << 32) || delta < -(1LL << 32)) {
        r.fail("frame " + std::to_string(i) + " has an impossible step");
        return;
      }
      code += delta;
      if (code == static_cast<std::int64_t>(kStepRaw)) rawSeconds = r.f64();
    } else if (code == static_cast<std::int64_t>(kStepRaw)) {
      // The eight bytes come with the flag, so a raw code without it has no length of its own.
      r.fail("frame " + std::to_string(i) + " repeats a raw step");
      return;
    }
    // The highest valid code is 2 + 2500 = 2502.
    if (code < 0 || code > static_cast<std::int64_t>(kStepTicks) + kMaxTicks) {
      r.fail("frame " + std::to_string(i) + " has an impossible step");
      return;
    }
    if (code == static_cast<std::int64_t>(kStepVirtual))
      f.seconds = engine::Engine::kVirtualFrameSeconds;
    else if (code == static_cast<std::int64_t>(kStepRaw))
      f.seconds = rawSeconds;
    else
      f.seconds = static_cast<double>(code - static_cast<std::int64_t>(kStepTicks)) *
                  engine::Engine::kRealTickSeconds;
    // Put as a negated range so that a NaN from a raw step fails as well.
    if (!(f.seconds >= 0 && f.seconds <= engine::Engine::kMaxFrameSeconds)) {
      r.fail("frame " + std::to_string(i) + " has an impossible step");
      return;
    }
    if (flags & kScaleChanged) {
      scale = r.f32();
      if (r.ok() && !(scale >= 0 && scale <= 100)) {
        r.fail("frame " + std::to_string(i) + " has an impossible time scale");
        return;
      }
    }
    f.timeScale = scale;
    f.carRead = flags & kCarRead;
    if (flags & kRollChanged) {
      // Adds the change to the last steering position in whole steps, so no rounding error builds
      // up over a long race.
      const std::int64_t steps = controlSteps(last.roll) + r.zigzag();
      if (steps < -kControlSteps || steps > kControlSteps) {
        r.fail("frame " + std::to_string(i) + " steers beyond full lock");
        return;
      }
      last.roll = fromSteps(steps);
    }
    if (flags & kPedalsChanged) {
      last.forward = fromSteps(r.bounded("a pedal", 0, kControlSteps));
      last.reverse = fromSteps(r.bounded("a pedal", 0, kControlSteps));
      last.handBrake = fromSteps(r.bounded("a pedal", 0, kControlSteps));
    }
    if (flags & kAssistsChanged) {
      const std::uint8_t bits = r.u8();
      if (r.ok() && (bits & ~7u)) {
        r.fail("frame " + std::to_string(i) + " has unknown assist bits");
        return;
      }
      last.esp = bits & 1;
      last.abs = bits & 2;
      last.tc = bits & 4;
    }
    if (f.carRead) {
      // Presses go into the frame's own copy and never into last, so a repair asked for in frame
      // 40 is not repeated in frame 41.
      f.controls = last;
      if (flags & kPresses) {
        f.controls.switchCamera =
            static_cast<int>(r.bounded("a press count", 0, replay_limits::kMaxPresses));
        f.controls.refresh =
            static_cast<int>(r.bounded("a press count", 0, replay_limits::kMaxPresses));
      }
    }
    frames.push_back(f);
  }
}

// Rounds the absolute values first and subtracts afterwards, so errors do not add up. Positions
// 1.004, 1.008 and 1.012 round to 100, 101 and 101 and are written as 100, 1 and 0. The first pose
// is measured from zero.
void writePoses(Writer& w, const std::vector<GhostPose>& poses) {
  w.varint(poses.size());
  std::int64_t t = 0, x = 0, y = 0, z = 0;
  for (const GhostPose& p : poses) {
    const auto nt = std::llround(p.time / kPoseTime);
    const auto nx = std::llround(p.position.x / kPoseUnit);
    const auto ny = std::llround(p.position.y / kPoseUnit);
    const auto nz = std::llround(p.position.z / kPoseUnit);
    w.zigzag(nt - t);
    w.zigzag(nx - x);
    w.zigzag(ny - y);
    w.zigzag(nz - z);
    t = nt, x = nx, y = ny, z = nz;
    // The rotation with w made non-negative (the same rotation), x, y, z stored.
    engine::Quat q = p.rotation;
    // With w known not to be negative, the reader can take the positive root for it.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    // Without the clamp a component just above 1 could round past 32767, which the reader refuses.
    // Rotations are stored whole, not as changes: 0.5 becomes 16384.
    for (float c : {q.x, q.y, q.z})
      w.zigzag(std::lround(std::clamp(c, -1.0f, 1.0f) * kPoseRotation));
  }
}

void readPoses(Reader& r, std::vector<GhostPose>& poses) {
  const auto count =
      static_cast<std::size_t>(r.bounded("the pose count", 0, replay_limits::kMaxPoses));
  if (!r.ok()) return;
  poses.reserve(std::min<std::size_t>(count, 1 << 14));
  std::int64_t t = 0, x = 0, y = 0, z = 0;
  const auto limit = static_cast<std::int64_t>(kMaxCoordinate / kPoseUnit);
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    const std::int64_t dt = r.zigzag();
    // Declarators in one declaration are evaluated left to right, which keeps x, y, z in file
    // order; arguments of a function call would not promise that.
    const std::int64_t dx = r.zigzag(), dy = r.zigzag(), dz = r.zigzag();
    if (!r.ok()) return;
    // Time may stand still between two poses but not go back. Limiting the changes before they are
    // added also keeps the sums from overflowing.
    if (dt < 0 || dt > 1'000'000 || std::llabs(dx) > limit || std::llabs(dy) > limit ||
        std::llabs(dz) > limit) {
      r.fail("pose " + std::to_string(i) + " is impossible");
      return;
    }
    t += dt, x += dx, y += dy, z += dz;
    // Changes that are each allowed can still add up to a place too far out, so the totals are
    // tested too.
    if (t > 1'000'000'000 || std::llabs(x) > limit || std::llabs(y) > limit ||
        std::llabs(z) > limit) {
      r.fail("pose " + std::to_string(i) + " is impossible");
      return;
    }
    float c[3];
    for (float& v : c) {
      const std::int64_t n = r.zigzag();
      if (n > 32767 || n < -32767) {
        r.fail("pose " + std::to_string(i) + " has an impossible rotation");
        return;
      }
      v = static_cast<float>(n) / kPoseRotation;
    }
    // The squares of a unit quaternion add up to 1, which gives back w: components 0, 0.6, 0 leave
    // 0.64, so w is 0.8.
    const float ww = 1 - c[0] * c[0] - c[1] * c[1] - c[2] * c[2];
    // Rounding can push the rest slightly below zero when w is near 0. Down to -0.01 that is
    // accepted and counted as 0 below, and normalized() evens out the length.
    if (ww < -0.01f) {
      r.fail("pose " + std::to_string(i) + " has an impossible rotation");
      return;
    }
    engine::Quat q{c[0], c[1], c[2], std::sqrt(std::max(ww, 0.0f))};
    GhostPose p;
    p.time = static_cast<float>(t) * kPoseTime;
    p.position = {static_cast<float>(x) * kPoseUnit, static_cast<float>(y) * kPoseUnit,
                  static_cast<float>(z) * kPoseUnit};
    p.rotation = q.normalized();
    poses.push_back(p);
  }
}

// Split times use the same unit and the same rounding as pose times: 1000 and 2500 units are
// written as 1000 and 1500.
void writeSplits(Writer& w, const std::vector<float>& splits) {
  w.varint(splits.size());
  std::int64_t t = 0;
  for (float split : splits) {
    const auto nt = std::llround(split / kPoseTime);
    w.zigzag(nt - t);
    t = nt;
  }
}

void readSplits(Reader& r, std::vector<float>& splits) {
  // If the count is bad, bounded() returns 0 and the loop does not run.
  const auto count =
      static_cast<std::size_t>(r.bounded("the split count", 0, replay_limits::kMaxSplits));
  std::int64_t t = 0;
  for (std::size_t i = 0; i < count && r.ok(); ++i) {
    const std::int64_t dt = r.zigzag();
    if (!r.ok()) return;
    t += dt;
    // Two splits may share a time, but a later one may not lie before an earlier one.
    if (dt < 0 || t > 1'000'000'000) {
      r.fail("split " + std::to_string(i) + " is impossible");
      return;
    }
    splits.push_back(static_cast<float>(t) * kPoseTime);
  }
}

}  // namespace

std::string encodeReplay(const Replay& replay) {
  // The body is built on its own first, because its length has to stand in front of it.
  Writer body;
  writeHeader(body, replay.header);
  writeFrames(body, replay.frames);
  writePoses(body, replay.poses);
  writeSplits(body, replay.splits);
  Writer w;
  w.out.append(kMagic, sizeof kMagic);
  w.fixed(ReplayHeader::kFormatVersion, 2);
  w.fixed(body.out.size(), 4);
  w.out += body.out;
  // Covers everything written so far, magic, version and length included, so it has to be added
  // last.
  w.fixed(fnv1a(w.out), 8);
  // The move is spelled out because out is a member of w and would otherwise be copied.
  return std::move(w.out);
}

std::optional<Replay> decodeReplay(std::string_view bytes, std::string& error) {
  if (bytes.size() > replay_limits::kMaxFileBytes) {
    error = "the file is larger than a replay can be";
    return std::nullopt;
  }
  // The size is tested first so that memcmp does not read past a shorter input.
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a replay file";
    return std::nullopt;
  }
  Reader prefix(bytes.substr(sizeof kMagic));
  const auto version = static_cast<std::uint16_t>(prefix.fixed(2));
  const std::uint64_t bodyBytes = prefix.fixed(4);
  if (!prefix.ok()) {
    error = "the file is truncated";
    return std::nullopt;
  }
  // Tested before length and checksum, so a file in a newer format is reported by its version and
  // not as damaged.
  if (version < ReplayHeader::kOldestFormatVersion || version > ReplayHeader::kFormatVersion) {
    error = "replay format version " + std::to_string(version) + " is not one of the supported " +
            std::to_string(ReplayHeader::kOldestFormatVersion) + " to " +
            std::to_string(ReplayHeader::kFormatVersion);
    return std::nullopt;
  }
  // The first test protects the unsigned subtraction in the second, which would wrap around for a
  // tiny file. Prefix and trailer take 14 + 8 = 22 bytes, so 22 is the smallest size that passes,
  // with an empty body.
  if (bytes.size() < kPrefix + kTrailer || bodyBytes > bytes.size() - kPrefix - kTrailer) {
    error = "the file is truncated";
    return std::nullopt;
  }
  if (bodyBytes != bytes.size() - kPrefix - kTrailer) {
    error = "the file has bytes after its end";
    return std::nullopt;
  }
  Reader trailer(bytes.substr(kPrefix + bodyBytes));
  if (trailer.fixed(8) != fnv1a(bytes.substr(0, kPrefix + bodyBytes))) {
    error = "the checksum does not match (the file was changed or damaged)";
    return std::nullopt;
  }
  Replay replay;
  // This reader sees the body alone, so a wrong count in it cannot run on into the checksum.
  Reader r(bytes.substr(kPrefix, bodyBytes));
  readHeader(r, replay.header);
  if (r.ok()) readFrames(r, replay.frames);
  if (r.ok()) readPoses(r, replay.poses);
  // Version 1 has no section for splits; such a replay keeps its list empty.
  if (r.ok() && version >= 2) readSplits(r, replay.splits);
  // Bytes left over mean that the sections were not read the way they were written.
  if (r.ok() && !r.atEnd()) r.fail("the body has bytes after its end");
  if (!r.ok()) {
    error = r.error;
    return std::nullopt;
  }
  return replay;
}

// Puts the path in front of either kind of error, from reading or from decoding, and leaves error
// untouched on success.
std::optional<Replay> readReplayFile(const std::string& path, std::string& error) {
  std::string problem;
  const std::optional<std::string> bytes =
      engine::readFileLimited(path, replay_limits::kMaxFileBytes, problem);
  if (!bytes) {
    error = path + ": " + problem;
    return std::nullopt;
  }
  std::string why;
  auto replay = decodeReplay(*bytes, why);
  if (!replay) error = path + ": " + why;
  return replay;
}

}  // namespace velmorine
