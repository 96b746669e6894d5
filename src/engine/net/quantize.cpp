/*
 * Packs floats and rotations into small integer codes and back: 16-bit half floats, signed 8-bit
 * fractions, 24-bit fixed-point positions and 32-bit rotations. Each encoder is paired with a
 * decoder that undoes it up to rounding. The 8-bit and rotation decoders return nullopt for codes
 * they refuse; the other two accept any code.
 */
#include "engine/net/quantize.hpp"

#include <cmath>
#include <cstring>

namespace engine::quantize {

std::uint16_t toHalf(float v) {
  std::uint32_t f;
  std::memcpy(&f, &v, 4);
  std::uint32_t sign = (f >> 16) & 0x8000u;
  std::uint32_t exp = (f >> 23) & 0xffu;
  std::uint32_t mant = f & 0x7fffffu;
  if (exp == 0xff) return static_cast<std::uint16_t>(sign | 0x7c00u | (mant ? 0x200u : 0u));
  // Moves the exponent bias from 127 to 15: 1.0 has exp 127, so e is 15 and the result is 0x3c00.
  int e = static_cast<int>(exp) - 127 + 15;
  if (e >= 31) return static_cast<std::uint16_t>(sign | 0x7c00u);
  if (e <= 0) {
    if (e < -10) return static_cast<std::uint16_t>(sign);
    // Subnormal halves store no implicit leading 1, so it is put back before shifting. 2^-24 has e
    // = -9 and shift 23, which leaves half = 1.
    mant |= 0x800000u;
    int shift = 14 - e;
    std::uint32_t half = mant >> shift;
    std::uint32_t remainder = mant & ((1u << shift) - 1);
    std::uint32_t halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (half & 1))) ++half;
    return static_cast<std::uint16_t>(sign | half);
  }
  std::uint32_t half = (static_cast<std::uint32_t>(e) << 10) | (mant >> 13);
  std::uint32_t remainder = mant & 0x1fffu;
  // Round to nearest even; a carry may roll into the exponent, which is still correct.
  if (remainder > 0x1000u || (remainder == 0x1000u && (half & 1))) ++half;
  return static_cast<std::uint16_t>(sign | half);
}

float fromHalf(std::uint16_t h) {
  std::uint32_t sign = (h & 0x8000u) << 16;
  std::uint32_t exp = (h >> 10) & 0x1fu;
  std::uint32_t mant = h & 0x3ffu;
  std::uint32_t f;
  if (exp == 0) {
    if (mant == 0) {
      f = sign;
    } else {
      // Shifts the leading 1 up to bit 10 and counts in e. For mant = 1 that takes ten shifts, e
      // ends at 9 and exponent 103 means 2^-24.
      int e = -1;
      do {
        ++e;
        mant <<= 1;
      } while (!(mant & 0x400u));
      f = sign | (static_cast<std::uint32_t>(127 - 15 - e) << 23) | ((mant & 0x3ffu) << 13);
    }
  } else if (exp == 31) {
    f = sign | 0x7f800000u | (mant << 13);
  } else {
    f = sign | ((exp + 127 - 15) << 23) | (mant << 13);
  }
  float v;
  std::memcpy(&v, &f, 4);
  return v;
}

std::uint8_t toUnit8(float v) {
  float c = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  auto i = static_cast<std::int8_t>(std::lround(c * 127.0f));
  return static_cast<std::uint8_t>(i);
}

std::optional<float> fromUnit8(std::uint8_t u) {
  // -128 would decode to slightly below -1; the encoder's clamp stops at -127.
  if (u == 0x80u) return std::nullopt;
  return static_cast<float>(static_cast<std::int8_t>(u)) / 127.0f;
}

std::uint32_t toFixed24(float v) {
  float c = v < -kPositionRange ? -kPositionRange : (v > kPositionRange ? kPositionRange : v);
  auto i = static_cast<std::int32_t>(std::lround(c * kPositionScale));
  // Keeps the low 24 bits in two's complement, so -1 becomes 0xffffff. The scaled range must fit
  // in signed 24 bits or the mask would change the value.
  return static_cast<std::uint32_t>(i) & 0xffffffu;
}

float fromFixed24(std::uint32_t u) {
  std::int32_t i = static_cast<std::int32_t>(u << 8) >> 8;  // sign-extend 24 bits
  return static_cast<float>(i) / kPositionScale;
}

namespace {
constexpr float kInvSqrt2 = 0.70710678118f;
constexpr int kSteps = 511;  // component = (code - 511) / 511 / sqrt(2)
constexpr std::uint32_t kBadCode = 1023;
}  // namespace

std::uint32_t toSmallestThree(const Quat& q) {
  float c[4] = {q.x, q.y, q.z, q.w};
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
  // q and -q are the same rotation: make the omitted component positive.
  float sign = c[largest] < 0 ? -1.0f : 1.0f;
  // Bits 0-1 hold the omitted index; 10-bit codes follow at bits 2, 12 and 22. The identity omits
  // w and stores 511 three times: 0x7fdff7ff.
  std::uint32_t code = static_cast<std::uint32_t>(largest);
  int shift = 2;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    // In a unit quaternion the components other than the largest are at most 1/sqrt(2), so this
    // scaling uses the full code range.
    float scaled = clampf(c[i] * sign / kInvSqrt2, -1.0f, 1.0f);
    auto v = static_cast<std::uint32_t>(std::lround(scaled * kSteps) + kSteps);
    code |= v << shift;
    shift += 10;
  }
  return code;
}

std::optional<Quat> fromSmallestThree(std::uint32_t code) {
  int largest = static_cast<int>(code & 3u);
  float c[4];
  float sum = 0;
  float maxSmall = 0;
  int shift = 2;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    std::uint32_t v = (code >> shift) & 0x3ffu;
    shift += 10;
    if (v == kBadCode) return std::nullopt;
    c[i] = (static_cast<float>(static_cast<int>(v) - kSteps) / kSteps) * kInvSqrt2;
    sum += c[i] * c[i];
    maxSmall = std::fmax(maxSmall, std::fabs(c[i]));
  }
  // One quantisation step of slack on the unit length and on the ordering.
  constexpr float kSlack = 0.004f;
  if (sum > 1.0f + kSlack) return std::nullopt;
  // Within the slack, 1 - sum can be slightly negative; fmax keeps the root from becoming NaN.
  c[largest] = std::sqrt(std::fmax(0.0f, 1.0f - sum));
  // The omitted component must be the largest. Codes 1022, 1022 and 511 rebuild it as about 0, far
  // below 0.707, and are refused.
  if (c[largest] + kSlack < maxSmall) return std::nullopt;
  return Quat{c[0], c[1], c[2], c[3]}.normalized();
}

}  // namespace engine::quantize
