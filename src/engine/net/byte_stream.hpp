#pragma once
// Bounded little-endian byte writer and reader for network messages. The reader never reads past
// its buffer: any short read, oversized length or bad value latches the failed flag and every
// later read returns zero, so a decoder can check once at the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ByteWriter {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  // Unsigned LEB128, at most 5 bytes.
  void varint(std::uint32_t v);
  // Signed value as a zig-zag varint.
  void svarint(std::int32_t v);
  void f32(float v);
  // Length as a varint, then the bytes.
  void str(std::string_view s);
  void raw(std::span<const std::uint8_t> data);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>&& take() { return std::move(bytes_); }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::uint32_t varint();
  std::int32_t svarint();
  float f32();
  // Fails when the length exceeds `maxLength` or the text holds a control character.
  std::string str(std::size_t maxLength);
  // The unread rest of the buffer (consumes it).
  std::span<const std::uint8_t> rest();

  void fail() { failed_ = true; }
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == data_.size(); }
  std::size_t remaining() const { return failed_ ? 0 : data_.size() - pos_; }

 private:
  bool need(std::size_t n);
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// True when `s` holds no control characters (bytes below 0x20 and 0x7f); names, keys and paths
// sent over the network must pass this.
bool isPrintableText(std::string_view s);

}  // namespace engine
