/*
 * Turns integers, floats and text into little-endian bytes and back. The writer only appends to
 * one growing buffer, while the reader moves pos_ through a span it does not own and asks need()
 * before it touches the data. Text and signed values are built on varint(), which itself reads
 * through u8(), so a failure at the lowest level shows up in the same flag for all of them.
 */
#include "engine/net/byte_stream.hpp"

#include <cstring>

namespace engine {

void ByteWriter::u16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::varint(std::uint32_t v) {
  // Seven bits go out per byte, lowest first, with the high bit set while more follow: 300 becomes
  // 0xAC 0x02.
  while (v >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::svarint(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  // Small magnitudes of either sign stay short: -1 becomes 1, 1 becomes 2, -2 becomes 3.
  varint((u << 1) ^ (v < 0 ? 0xffffffffu : 0u));
}

void ByteWriter::f32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  u32(u);
}

void ByteWriter::str(std::string_view s) {
  varint(static_cast<std::uint32_t>(s.size()));
  bytes_.insert(bytes_.end(), s.begin(), s.end());
}

void ByteWriter::raw(std::span<const std::uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
}

bool ByteReader::need(std::size_t n) {
  // pos_ never exceeds the size, so the subtraction cannot wrap, whereas pos_ + n could for a huge
  // n.
  if (failed_ || data_.size() - pos_ < n) {
    failed_ = true;
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() { return need(1) ? data_[pos_++] : 0; }

std::uint16_t ByteReader::u16() {
  if (!need(2)) return 0;
  std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::u32() {
  if (!need(4)) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
  pos_ += 4;
  return v;
}

std::uint32_t ByteReader::varint() {
  std::uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    std::uint8_t b = u8();
    if (failed_) return 0;
    // The fifth byte may carry only the top four bits.
    if (i == 4 && b > 0x0f) {
      failed_ = true;
      return 0;
    }
    v |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
    if (!(b & 0x80)) return v;
  }
  failed_ = true;
  return 0;
}

std::int32_t ByteReader::svarint() {
  std::uint32_t u = varint();
  // The right-hand term is all ones for odd u and zero for even u, so 3 gives 1 ^ 0xffffffff,
  // which is -2.
  return static_cast<std::int32_t>((u >> 1) ^ (~(u & 1) + 1));
}

float ByteReader::f32() {
  std::uint32_t u = u32();
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

std::string ByteReader::str(std::size_t maxLength) {
  std::uint32_t n = varint();
  // Both limits are tested before the string is built, so an oversized length prefix allocates
  // nothing.
  if (failed_ || n > maxLength || !need(n)) {
    failed_ = true;
    return {};
  }
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  if (!isPrintableText(s)) {
    failed_ = true;
    return {};
  }
  return s;
}

std::span<const std::uint8_t> ByteReader::rest() {
  if (failed_) return {};
  auto r = data_.subspan(pos_);
  pos_ = data_.size();
  return r;
}

bool isPrintableText(std::string_view s) {
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace engine
