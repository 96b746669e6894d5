// libFuzzer target for the shared lobby's server entries (what one room server reads of the
// others' in Redis): any bytes must decode safely, and whatever decodes must survive a round trip.
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   cmake --build build/fuzz --target server_entry_fuzz
//   build/fuzz/fuzz/server_entry_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/net/shared_rooms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto entry = engine::decodeServerEntry(std::span<const std::uint8_t>(data, size))) {
    auto again = engine::decodeServerEntry(engine::encodeServerEntry(*entry));
    if (!again || !(*again == *entry)) std::abort();
  }
  return 0;
}
