#pragma once
// Compact encodings for the state stream: half floats, 16-bit unit values, 1/1024 m fixed-point
// positions and smallest-three rotations. Decoders report invalid input instead of guessing.
#include <cstdint>
#include <optional>

#include "engine/math/quat.hpp"
#include "engine/math/vec.hpp"

namespace engine::quantize {

// IEEE 754 binary16, rounded to nearest. Values beyond the half range become infinity.
std::uint16_t toHalf(float v);
float fromHalf(std::uint16_t h);
constexpr float kHalfMax = 65504.0f;

// A value in -1..1 (clamped) in signed steps of 1/127 (driver inputs). The code 0x80 is invalid.
std::uint8_t toUnit8(float v);
std::optional<float> fromUnit8(std::uint8_t u);

// One axis of a position in steps of 1/1024 m, as a signed 24-bit integer.
constexpr float kPositionScale = 1024.0f;
constexpr float kPositionRange = 8191.0f;  // |axis| that still fits
std::uint32_t toFixed24(float v);
float fromFixed24(std::uint32_t u);

// A unit rotation in 32 bits: the index of the largest component (2 bits) and the other three in
// 10 bits each, scaled by sqrt(2). The decoder rejects codes whose three components do not leave
// room for a unit quaternion or whose omitted component is not the largest.
std::uint32_t toSmallestThree(const Quat& q);
std::optional<Quat> fromSmallestThree(std::uint32_t code);

}  // namespace engine::quantize
