/*
 * Packs typed elements into compact bytes and rebuilds them with their values checked. A
 * StateWriter grows a list of kinds and a payload side by side, and encode joins them; a frame
 * appends later records as deltas between RawRecords, which hold quantised bytes. Reading has two
 * stages: readRecord and readDelta rebuild the RawRecords, then StateRecordCodec::reader passes
 * each payload through StateReader::append, which decodes and validates it. Reads must follow the
 * order of the writes, and both classes latch their first failure.
 */
#include "engine/net/state_record.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/net/byte_stream.hpp"
#include "engine/net/quantize.hpp"

namespace engine {

namespace {
bool bounded(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxStateValue; }
bool bounded(Vec3 v) { return bounded(v.x) && bounded(v.y) && bounded(v.z); }

// Rounds up to whole bytes: 3 kinds take 9 bits and so 2 bytes, and 32 kinds take 96 bits and so
// 12.
std::size_t kindBytes(std::size_t count) { return (count * 3 + 7) / 8; }

void put24(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
}
}  // namespace

// Runs before any payload is pushed, so a refusal grows neither list and the two stay in step. A
// 33rd element spoils the whole record instead of being left out quietly.
bool StateWriter::add(StateKind kind) {
  if (!ok_) return false;
  if (static_cast<int>(kinds_.size()) >= kMaxStateElements) {
    ok_ = false;
    return false;
  }
  kinds_.push_back(kind);
  return true;
}

void StateWriter::writeFloat(float v) {
  // Clearing ok_ first makes add refuse, so a bad value leaves neither a kind nor a payload
  // behind.
  if (!bounded(v)) ok_ = false;
  if (!add(StateKind::Float32)) return;
  ByteWriter w;
  w.f32(v);
  payload_.insert(payload_.end(), w.bytes().begin(), w.bytes().end());
}

void StateWriter::writeUnit(float v) {
  if (!std::isfinite(v)) ok_ = false;
  if (!add(StateKind::Unit8)) return;
  payload_.push_back(quantize::toUnit8(v));
}

void StateWriter::writeVec3(Vec3 v) {
  if (!bounded(v)) ok_ = false;
  if (!add(StateKind::Vec3F32)) return;
  ByteWriter w;
  w.f32(v.x);
  w.f32(v.y);
  w.f32(v.z);
  payload_.insert(payload_.end(), w.bytes().begin(), w.bytes().end());
}

void StateWriter::writePosition(Vec3 v) {
  using quantize::kPositionRange;
  // NaN passes the three range comparisons, so bounded has to catch it; writeVec3 then marks the
  // record bad. A merely distant position is stored as Vec3F32, which changes the record's shape:
  // encodeStateFrame will not join it with records that hold Position24 in that place.
  if (std::fabs(v.x) > kPositionRange || std::fabs(v.y) > kPositionRange ||
      std::fabs(v.z) > kPositionRange || !bounded(v)) {
    writeVec3(v);
    return;
  }
  if (!add(StateKind::Position24)) return;
  put24(payload_, quantize::toFixed24(v.x));
  put24(payload_, quantize::toFixed24(v.y));
  put24(payload_, quantize::toFixed24(v.z));
}

void StateWriter::writeVelocity(Vec3 v) {
  // Stays below 65504, the largest finite half float, so rounding cannot produce an infinity. As
  // with positions, the fallback changes the record's shape.
  constexpr float kLimit = 60000.0f;
  if (std::fabs(v.x) > kLimit || std::fabs(v.y) > kLimit || std::fabs(v.z) > kLimit ||
      !bounded(v)) {
    writeVec3(v);
    return;
  }
  if (!add(StateKind::Vec3Half)) return;
  for (float c : {v.x, v.y, v.z}) {
    std::uint16_t h = quantize::toHalf(c);
    payload_.push_back(static_cast<std::uint8_t>(h));
    payload_.push_back(static_cast<std::uint8_t>(h >> 8));
  }
}

void StateWriter::writeQuat(Quat q) {
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // The finiteness test is needed because a NaN length would pass the tolerance test, comparisons
  // with NaN being false.
  if (!std::isfinite(len) || std::fabs(len - 1.0f) > 0.01f) ok_ = false;
  if (!add(StateKind::QuatSmallest3)) return;
  ByteWriter w;
  w.u32(quantize::toSmallestThree(q));
  payload_.insert(payload_.end(), w.bytes().begin(), w.bytes().end());
}

void StateWriter::clear() {
  kinds_.clear();
  payload_.clear();
  ok_ = true;
}

std::vector<std::uint8_t> StateWriter::encode() const {
  if (!ok_ || kinds_.empty()) return {};
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(kinds_.size()));
  std::size_t start = out.size();
  out.resize(start + kindBytes(kinds_.size()), 0);
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    std::size_t bit = i * 3;
    unsigned k = static_cast<unsigned>(kinds_[i]);
    // A kind may straddle two bytes. Element 2 starts at bit 6, so its low two bits go into this
    // byte and its third into bit 0 of the next: kind 4 adds nothing here and sets 4 >> 2 = 1
    // there.
    out[start + bit / 8] |= static_cast<std::uint8_t>(k << (bit % 8));
    if (bit % 8 > 5) out[start + bit / 8 + 1] |= static_cast<std::uint8_t>(k >> (8 - bit % 8));
  }
  out.insert(out.end(), payload_.begin(), payload_.end());
  // The element limit alone does not bound the size: 32 Vec3F32 elements need 1 + 12 + 384 = 397
  // bytes. An empty result therefore has to be checked for even when ok() is true.
  if (out.size() > kMaxStateRecordBytes) return {};
  return out;
}

namespace {

// The payload of one element as it travels in a full record.
struct RawElement {
  StateKind kind = StateKind::Float32;
  // Sized for the largest payload, Vec3F32. Bytes past a shorter payload stay zero, so comparing
  // whole arrays compares just the payloads.
  std::array<std::uint8_t, 12> bytes{};
};
using RawRecord = std::vector<RawElement>;

// These sizes must match what the StateWriter methods push and what append consumes, because raw()
// cuts the writer's payload apart by them alone.
std::size_t payloadBytes(StateKind kind) {
  switch (kind) {
    case StateKind::Float32: return 4;
    case StateKind::Unit8: return 1;
    case StateKind::Vec3F32: return 12;
    case StateKind::Vec3Half: return 6;
    case StateKind::Position24: return 9;
    case StateKind::QuatSmallest3: return 4;
  }
  return 0;
}

std::int32_t get24(const std::uint8_t* b) {
  // Shifting left by 8 moves bit 23 into the sign bit, and shifting back copies it down: FF FF FF
  // becomes -1.
  return static_cast<std::int32_t>((b[0] | (b[1] << 8) | (b[2] << 16)) << 8) >> 8;
}
void set24(std::uint8_t* b, std::int32_t v) {
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
  b[2] = static_cast<std::uint8_t>(v >> 16);
}
// Half floats in an order-preserving integer form, so nearby values have nearby codes.
std::int32_t halfOrder(const std::uint8_t* b) {
  const int h = b[0] | (b[1] << 8);
  // A half stores sign and magnitude, so negating the magnitude gives one ordered scale: 0x3C00
  // (1.0) becomes 15360 and 0xBC00 (-1.0) becomes -15360. Both zeros map to 0.
  return (h & 0x8000) ? -(h & 0x7fff) : h;
}
void setHalfOrder(std::uint8_t* b, std::int32_t o) {
  const int h = o < 0 ? (0x8000 | -o) : o;
  b[0] = static_cast<std::uint8_t>(h);
  b[1] = static_cast<std::uint8_t>(h >> 8);
}
constexpr std::int32_t kMin24 = -(1 << 23), kMax24 = (1 << 23) - 1;

// The full record form: count, kinds, payloads.
bool readRecord(ByteReader& r, RawRecord& out) {
  std::size_t count = r.u8();
  // The count must be checked before the loop below, which uses it to index the fixed array.
  if (r.failed() || count == 0 || count > kMaxStateElements) return false;
  std::array<std::uint8_t, (kMaxStateElements * 3 + 7) / 8> packed{};
  for (std::size_t i = 0; i < kindBytes(count); ++i) packed[i] = r.u8();
  if (r.failed()) return false;
  // Unused bits after the last kind must be zero, so each record has one encoding.
  const std::size_t usedBits = count * 3;
  if (usedBits % 8 && (packed[kindBytes(count) - 1] >> (usedBits % 8))) return false;
  out.assign(count, {});
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t bit = i * 3;
    unsigned k = packed[bit / 8] >> (bit % 8);
    if (bit % 8 > 5) k |= static_cast<unsigned>(packed[bit / 8 + 1]) << (8 - bit % 8);
    k &= 7u;
    // Three bits can also hold 6 and 7, which name no kind. Refusing them here keeps the cast
    // valid.
    if (k > static_cast<unsigned>(StateKind::QuatSmallest3)) return false;
    out[i].kind = static_cast<StateKind>(k);
    for (std::size_t b = 0; b < payloadBytes(out[i].kind); ++b) out[i].bytes[b] = r.u8();
  }
  return !r.failed();
}

// A later record of a frame: the changes from `prev`.
bool readDelta(ByteReader& r, const RawRecord& prev, RawRecord& out) {
  // Starting from a copy carries over the kinds and the unchanged payloads, so only changed
  // elements are overwritten below.
  out = prev;
  std::array<std::uint8_t, (kMaxStateElements + 7) / 8> unchanged{};
  const std::size_t maskBytes = (prev.size() + 7) / 8;
  for (std::size_t i = 0; i < maskBytes; ++i) unchanged[i] = r.u8();
  // Mask bits beyond the last element must be zero, as with the kinds: 5 elements leave the top 3
  // bits unused. The size is never 0 here, since readRecord refuses an empty record.
  if (prev.size() % 8 && (unchanged[maskBytes - 1] >> (prev.size() % 8))) return false;
  for (std::size_t i = 0; i < out.size() && !r.failed(); ++i) {
    if (unchanged[i / 8] & (1u << (i % 8))) continue;
    std::uint8_t* b = out[i].bytes.data();
    switch (out[i].kind) {
      case StateKind::Position24:
        for (int axis = 0; axis < 3; ++axis) {
          const std::int64_t v = std::int64_t{get24(b + 3 * axis)} + r.svarint();
          // Tested before set24 drops the high bits: 8388608 would otherwise be stored as 00 00 80
          // and read back as -8388608.
          if (v < kMin24 || v > kMax24) return false;
          set24(b + 3 * axis, static_cast<std::int32_t>(v));
        }
        break;
      case StateKind::Vec3Half:
        for (int axis = 0; axis < 3; ++axis) {
          const std::int64_t v = std::int64_t{halfOrder(b + 2 * axis)} + r.svarint();
          // A larger magnitude would spill into the sign bit in setHalfOrder. Codes for infinity
          // and NaN still pass here and are refused later by append.
          if (v < -0x7fff || v > 0x7fff) return false;
          setHalfOrder(b + 2 * axis, static_cast<std::int32_t>(v));
        }
        break;
      default:
        for (std::size_t k = 0; k < payloadBytes(out[i].kind); ++k) b[k] = r.u8();
    }
  }
  return !r.failed();
}

// Both records must have the same kinds in the same order, which encodeStateFrame checks with
// sameShape. The mask is written first because the reader needs it to know which elements follow.
// Bytes are compared after quantising, so a movement too small to change the code costs only its
// mask bit. A position going from step 5120 to 5632 on one axis is sent as 512.
void writeDelta(ByteWriter& w, const RawRecord& prev, const RawRecord& cur) {
  std::vector<std::uint8_t> unchanged((cur.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < cur.size(); ++i)
    if (cur[i].bytes == prev[i].bytes) unchanged[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  w.raw(unchanged);
  for (std::size_t i = 0; i < cur.size(); ++i) {
    if (cur[i].bytes == prev[i].bytes) continue;
    const std::uint8_t* p = prev[i].bytes.data();
    const std::uint8_t* c = cur[i].bytes.data();
    switch (cur[i].kind) {
      case StateKind::Position24:
        for (int axis = 0; axis < 3; ++axis) w.svarint(get24(c + 3 * axis) - get24(p + 3 * axis));
        break;
      case StateKind::Vec3Half:
        for (int axis = 0; axis < 3; ++axis)
          w.svarint(halfOrder(c + 2 * axis) - halfOrder(p + 2 * axis));
        break;
      default: w.raw({c, payloadBytes(cur[i].kind)});
    }
  }
}

}  // namespace

bool StateReader::append(StateKind kind, std::span<const std::uint8_t> payload) {
  ByteReader r(payload);
  Element e{kind, {0, 0, 0, 0}};
  switch (kind) {
    case StateKind::Float32:
      e.v[0] = r.f32();
      if (!bounded(e.v[0])) return false;
      break;
    case StateKind::Unit8: {
      auto v = quantize::fromUnit8(r.u8());
      if (!v) return false;
      e.v[0] = *v;
      break;
    }
    case StateKind::Vec3F32:
      for (int c = 0; c < 3; ++c) {
        e.v[c] = r.f32();
        if (!bounded(e.v[c])) return false;
      }
      break;
    case StateKind::Vec3Half:
      for (int c = 0; c < 3; ++c) {
        e.v[c] = quantize::fromHalf(r.u16());
        // Finiteness is enough, as no finite half exceeds 65504, well inside kMaxStateValue.
        if (!std::isfinite(e.v[c])) return false;
      }
      break;
    case StateKind::Position24:
      for (int c = 0; c < 3; ++c) {
        // Separate declarators are evaluated from left to right. Joining the three reads in one
        // expression would leave their order unspecified and could swap the bytes.
        std::uint32_t lo = r.u8(), mid = r.u8(), hi = r.u8();
        e.v[c] = quantize::fromFixed24(lo | (mid << 8) | (hi << 16));
      }
      break;
    case StateKind::QuatSmallest3: {
      auto q = quantize::fromSmallestThree(r.u32());
      if (!q) return false;
      e.v[0] = q->x;
      e.v[1] = q->y;
      e.v[2] = q->z;
      e.v[3] = q->w;
      break;
    }
    default: return false;
  }
  // The payload must be used up exactly, and the element is stored only after that, so a refused
  // one never reaches elements_.
  if (r.failed() || !r.atEnd()) return false;
  elements_.push_back(e);
  return true;
}

// What the frame functions need of the two classes' insides.
struct StateRecordCodec {
  static std::optional<StateReader> reader(const RawRecord& raw, int laterInFrame = 0) {
    StateReader out;
    out.laterInFrame_ = laterInFrame;
    for (const RawElement& e : raw)
      if (!out.append(e.kind, {e.bytes.data(), payloadBytes(e.kind)})) return std::nullopt;
    return out;
  }
  // Needs a writer whose kinds and payload agree, which add ensures by refusing before anything is
  // pushed.
  static RawRecord raw(const StateWriter& w) {
    RawRecord out(w.kinds_.size());
    auto at = w.payload_.begin();
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i].kind = w.kinds_[i];
      const auto n = static_cast<std::ptrdiff_t>(payloadBytes(out[i].kind));
      std::copy(at, at + n, out[i].bytes.begin());
      at += n;
    }
    return out;
  }
};

std::optional<StateReader> StateReader::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxStateRecordBytes) return std::nullopt;
  ByteReader r(bytes);
  RawRecord raw;
  // Leftover bytes are refused, so a frame of several records has to go through parseStateFrame.
  if (!readRecord(r, raw) || !r.atEnd()) return std::nullopt;
  return StateRecordCodec::reader(raw);
}

std::optional<std::vector<StateReader>> parseStateFrame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxStateFrameBytes) return std::nullopt;
  ByteReader r(bytes);
  std::vector<RawRecord> raws(1);
  if (!readRecord(r, raws[0])) return std::nullopt;
  // Nothing marks where a record ends or how many there are: any bytes left over are read as
  // another delta. Each delta takes at least its mask byte, so the loop always advances.
  while (!r.atEnd()) {
    if (static_cast<int>(raws.size()) == kMaxFrameRecords) return std::nullopt;
    RawRecord next;
    if (!readDelta(r, raws.back(), next)) return std::nullopt;
    raws.push_back(std::move(next));
  }
  std::vector<StateReader> records;
  for (std::size_t i = 0; i < raws.size(); ++i) {
    // Of three records, the oldest gets 2, the next 1 and the newest 0.
    auto reader = StateRecordCodec::reader(raws[i], static_cast<int>(raws.size() - i - 1));
    if (!reader) return std::nullopt;
    records.push_back(std::move(*reader));
  }
  return records;
}

std::vector<std::uint8_t> encodeStateFrame(std::span<const StateWriter> records) {
  if (records.empty() || static_cast<int>(records.size()) > kMaxFrameRecords) return {};
  std::vector<std::uint8_t> first = records[0].encode();
  if (first.empty()) return {};
  ByteWriter w;
  w.raw(first);
  RawRecord prev = StateRecordCodec::raw(records[0]);
  for (const StateWriter& record : records.subspan(1)) {
    // Later records are not run through encode, so its size limit is not tested for them; having
    // the same kinds as the first, they have the same full size, which encode has already
    // accepted.
    if (!record.ok() || !record.sameShape(records[0])) return {};
    RawRecord cur = StateRecordCodec::raw(record);
    writeDelta(w, prev, cur);
    prev = std::move(cur);
  }
  // Deltas can outgrow the full form, as a long jump may need a 4-byte varint on an axis that
  // takes 3 bytes in full, so the total needs its own test.
  if (w.size() > kMaxStateFrameBytes) return {};
  return w.take();
}

const StateReader::Element* StateReader::take(bool (*accepts)(StateKind)) {
  // next_ only counts up from 0.
  const auto next = static_cast<std::size_t>(next_);
  // A failed read does not advance, and the latch makes every later read fail too, so callers can
  // read everything and check failed() once at the end.
  if (failed_ || next >= elements_.size() || !accepts(elements_[next].kind)) {
    failed_ = true;
    return nullptr;
  }
  ++next_;
  return &elements_[next];
}

float StateReader::readFloat() {
  const Element* e =
      take([](StateKind k) { return k == StateKind::Float32 || k == StateKind::Unit8; });
  return e ? e->v[0] : 0.0f;
}

Vec3 StateReader::readVec3() {
  const Element* e = take([](StateKind k) {
    return k == StateKind::Vec3F32 || k == StateKind::Vec3Half || k == StateKind::Position24;
  });
  return e ? Vec3{e->v[0], e->v[1], e->v[2]} : Vec3{};
}

Quat StateReader::readQuat() {
  const Element* e = take([](StateKind k) { return k == StateKind::QuatSmallest3; });
  // Falls back to the identity because an all-zero quaternion is not a rotation.
  return e ? Quat{e->v[0], e->v[1], e->v[2], e->v[3]} : Quat::identity();
}

}  // namespace engine
