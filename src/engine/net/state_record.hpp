#pragma once
// One state record of a networked object: a short typed sequence of floats, 3D vectors and
// rotations written by the object's owner each stream tick and read, in the same order, by every
// copy. Each element carries a 3-bit kind so a reader that expects another type fails cleanly.
//
// Wire form: element count (1 byte, 1..kMaxStateElements), the kinds packed 3 bits each, then the
// payloads. Kinds and their sizes:
//   Float32 4 B (exact) · Unit8 1 B (-1..1 in 1/127 steps) · Vec3F32 12 B (exact) · Vec3Half 6 B
//   (half floats, for velocities) · Position24 9 B (1/1024 m steps, |axis| <= 8191) · QuatSmallest3
//   4 B.
// Every decoded value is finite and within +-kMaxStateValue, and every rotation a unit quaternion,
// or the record is rejected.
//
// A stream frame carries several consecutive records of one object in one message, so the
// packet's headers are paid once for all of them: the first record in the form above, then each
// later one as its changes from the one before (same kinds in the same order, so no count or
// kinds of its own): a mask with one bit per element, set where the element is unchanged, then
// each changed element: positions as the step difference on each axis and half floats as the
// difference in representable values on each axis (zig-zag varints: a car moving 1 m between
// records costs 2 bytes an axis instead of 3), every other kind in full. Differences are taken
// between the quantised values, so a reader rebuilds every record exactly as its writer encoded
// it. A frame of one record is the record itself.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine {

constexpr int kMaxStateElements = 32;
// The largest magnitude a streamed value may have: far beyond any world a game builds, small
// enough that sums and products of a few of them stay finite.
constexpr float kMaxStateValue = 1e6f;
constexpr std::size_t kMaxStateRecordBytes = 256;
constexpr int kMaxFrameRecords = 4;
constexpr std::size_t kMaxStateFrameBytes = kMaxFrameRecords * kMaxStateRecordBytes;

enum class StateKind : std::uint8_t {
  Float32 = 0,
  Unit8 = 1,
  Vec3F32 = 2,
  Vec3Half = 3,
  Position24 = 4,
  QuatSmallest3 = 5,
};

class StateWriter {
 public:
  void writeFloat(float v);
  // A value in -1..1 (driver inputs) to 1/127; values outside are clamped.
  void writeUnit(float v);
  void writeVec3(Vec3 v);
  // A world position at about 1 mm resolution; exact floats when it lies outside +-8191.
  void writePosition(Vec3 v);
  // A velocity at half-float precision; exact floats beyond the half range.
  void writeVelocity(Vec3 v);
  // A rotation; it must be a unit quaternion (length within 1 +- 0.01).
  void writeQuat(Quat q);

  // False once a value was not finite or beyond kMaxStateValue, a rotation not unit length, or
  // the record too long;
  // such a record is never sent.
  bool ok() const { return ok_; }
  int count() const { return static_cast<int>(kinds_.size()); }
  void clear();
  // The wire form (empty when !ok() or nothing was written).
  std::vector<std::uint8_t> encode() const;
  // Whether `other` holds the same kinds in the same order (records of one frame must).
  bool sameShape(const StateWriter& other) const { return kinds_ == other.kinds_; }

 private:
  friend struct StateRecordCodec;
  bool add(StateKind kind);
  std::vector<StateKind> kinds_;
  std::vector<std::uint8_t> payload_;
  bool ok_ = true;
};

class StateReader {
 public:
  // Decodes and validates a whole record; nullopt when it is malformed or carries a non-finite
  // value or a non-unit rotation.
  static std::optional<StateReader> parse(std::span<const std::uint8_t> bytes);

  // Each read takes the next element; a read of the wrong type or past the end returns a zero
  // value and latches failed(). readFloat accepts Float32 and Unit8, readVec3 every vector kind.
  float readFloat();
  Vec3 readVec3();
  Quat readQuat();

  bool failed() const { return failed_; }
  int count() const { return static_cast<int>(elements_.size()); }
  int remaining() const { return count() - next_; }
  // How many records follow this one in its frame (0: the newest it carried).
  int laterInFrame() const { return laterInFrame_; }

 private:
  friend struct StateRecordCodec;
  struct Element {
    StateKind kind;
    float v[4];
  };
  const Element* take(bool (*accepts)(StateKind));
  // Decodes one element's payload (its full form), checking its value.
  bool append(StateKind kind, std::span<const std::uint8_t> payload);
  std::vector<Element> elements_;
  int next_ = 0;
  int laterInFrame_ = 0;
  bool failed_ = false;
};

// Encodes `records` (oldest first) as one frame; empty when there are none or more than
// kMaxFrameRecords, one is not ok() or empty, or their shapes differ.
std::vector<std::uint8_t> encodeStateFrame(std::span<const StateWriter> records);
// Decodes and validates every record of a frame, oldest first; nullopt when any part of it is
// malformed (one bad record rejects the frame).
std::optional<std::vector<StateReader>> parseStateFrame(std::span<const std::uint8_t> bytes);

}  // namespace engine
