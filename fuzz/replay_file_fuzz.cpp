// libFuzzer target for the replay reader: any bytes are either refused with a reason or read as
// a replay that writes back to bytes reading as the same replay. Build with clang:
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   cmake --build build/fuzz --target replay_file_fuzz
//   build/fuzz/fuzz/replay_file_fuzz -max_total_time=60 fuzz/replay_corpus
// The checksum stops most mutations at the door; the target also reads the body re-sealed with a
// valid checksum, so the field readers behind it are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "velmorine/driving/replay/replay_file.hpp"

namespace {

std::string resealed(std::string bytes) {
  if (bytes.size() < 8) return bytes;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    h ^= static_cast<unsigned char>(bytes[i]);
    h *= 0x100000001b3ULL;
  }
  for (int i = 0; i < 8; ++i) bytes[bytes.size() - 8 + i] = static_cast<char>(h >> (8 * i));
  return bytes;
}

void check(const std::string& bytes) {
  std::string error;
  auto replay = velmorine::decodeReplay(bytes, error);
  if (!replay) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return;
  }
  const std::string again = velmorine::encodeReplay(*replay);
  auto second = velmorine::decodeReplay(again, error);
  if (!second) std::abort();
  if (velmorine::encodeReplay(*second) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  check(bytes);
  check(resealed(bytes));
  return 0;
}
