/*
 * Packs floats, vectors and rotations into a compact byte record and turns such bytes back into
 * checked values. Each write goes through add(), which records the kind before the payload bytes
 * follow, and encode() joins both lists behind the count. parse() checks the whole record before
 * handing out a reader, so the read methods only have to match kinds. Both sides latch their first
 * failure: a writer until clear(), a reader for good.
 */
#include "engine/net/state_record.hpp"

#include <cmath>

#include "engine/net/byte_stream.hpp"
#include "engine/net/quantize.hpp"

namespace engine {

namespace {
bool bounded(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxStateValue; }
bool bounded(Vec3 v) { return bounded(v.x) && bounded(v.y) && bounded(v.z); }

// Rounds up to whole bytes: 3 kinds take 9 bits, hence 2 bytes.
std::size_t kindBytes(std::size_t count) { return (count * 3 + 7) / 8; }

// Low byte first, the order in which parse() puts the three bytes together again.
void put24(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
}
}  // namespace

// Callers append payload only after true, which keeps the kinds and the payload in step. A 33rd
// element latches the failure.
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
  // Set before add(), which then refuses, so a bad value leaves neither a kind nor payload behind.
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
  // NaN compares false with the range, so bounded() is needed to catch it; writeVec3() then
  // latches the failure. An axis of 9000 also goes there but is kept, as exact floats.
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
  // Below 65504, the largest finite half, so the conversion can't round up to infinity, which
  // parse() would reject.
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
    out[start + bit / 8] |= static_cast<std::uint8_t>(k << (bit % 8));
    // A kind starting at bit 6 or 7 spills into the next byte. The third kind starts at bit 6: a 5
    // (binary 101) leaves 01 in the top two bits and carries its high 1 into bit 0 of the next
    // byte.
    if (bit % 8 > 5) out[start + bit / 8 + 1] |= static_cast<std::uint8_t>(k >> (8 - bit % 8));
  }
  out.insert(out.end(), payload_.begin(), payload_.end());
  // The element limit alone doesn't bound the size: 20 exact vectors take 1 + 8 + 240 = 249 bytes
  // and fit, 21 take 261 and yield nothing.
  if (out.size() > kMaxStateRecordBytes) return {};
  return out;
}

std::optional<StateReader> StateReader::parse(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxStateRecordBytes) return std::nullopt;
  ByteReader r(bytes);
  std::size_t count = r.u8();
  if (r.failed() || count == 0 || count > kMaxStateElements) return std::nullopt;
  std::vector<std::uint8_t> packed(kindBytes(count));
  for (auto& b : packed) b = r.u8();
  if (r.failed()) return std::nullopt;
  // Unused bits after the last kind must be zero, so each record has one encoding.
  std::size_t usedBits = count * 3;
  // One kind uses 3 bits, so the upper 5 must be clear; 8 kinds fill 3 bytes and leave nothing to
  // check.
  if (usedBits % 8 && (packed.back() >> (usedBits % 8))) return std::nullopt;

  StateReader out;
  out.elements_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t bit = i * 3;
    unsigned k = packed[bit / 8] >> (bit % 8);
    if (bit % 8 > 5) k |= static_cast<unsigned>(packed[bit / 8 + 1]) << (8 - bit % 8);
    k &= 7u;
    Element e{static_cast<StateKind>(k), {0, 0, 0, 0}};
    switch (e.kind) {
      case StateKind::Float32:
        e.v[0] = r.f32();
        if (!bounded(e.v[0])) return std::nullopt;
        break;
      case StateKind::Unit8: {
        auto v = quantize::fromUnit8(r.u8());
        if (!v) return std::nullopt;
        e.v[0] = *v;
        break;
      }
      case StateKind::Vec3F32:
        for (int c = 0; c < 3; ++c) {
          e.v[c] = r.f32();
          if (!bounded(e.v[c])) return std::nullopt;
        }
        break;
      case StateKind::Vec3Half:
        for (int c = 0; c < 3; ++c) {
          e.v[c] = quantize::fromHalf(r.u16());
          if (!std::isfinite(e.v[c])) return std::nullopt;
        }
        break;
      case StateKind::Position24:
        for (int c = 0; c < 3; ++c) {
          std::uint32_t lo = r.u8(), mid = r.u8(), hi = r.u8();
          e.v[c] = quantize::fromFixed24(lo | (mid << 8) | (hi << 16));
        }
        break;
      case StateKind::QuatSmallest3: {
        auto q = quantize::fromSmallestThree(r.u32());
        if (!q) return std::nullopt;
        e.v[0] = q->x;
        e.v[1] = q->y;
        e.v[2] = q->z;
        e.v[3] = q->w;
        break;
      }
      // Three bits can also hold 6 and 7, which name no kind.
      default: return std::nullopt;
    }
    // A payload cut short is caught here, before its element is stored.
    if (r.failed()) return std::nullopt;
    out.elements_.push_back(e);
  }
  if (!r.atEnd()) return std::nullopt;
  return out;
}

const StateReader::Element* StateReader::take(bool (*accepts)(StateKind)) {
  // A mismatch doesn't advance next_, and failed_ blocks later reads too, so a reader out of step
  // can't resume on misread elements.
  if (failed_ || next_ >= count() || !accepts(elements_[next_].kind)) {
    failed_ = true;
    return nullptr;
  }
  return &elements_[next_++];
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
  // Failure gives the identity rather than zeros, so the result is still a valid rotation.
  return e ? Quat{e->v[0], e->v[1], e->v[2], e->v[3]} : Quat::identity();
}

}  // namespace engine
