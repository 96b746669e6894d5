// libFuzzer target for the room service's message decoder and state-record parser: any bytes
// must decode safely, and whatever decodes must re-encode to the same message.
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
//   cmake --build build/fuzz --target net_message_fuzz
//   build/fuzz/fuzz/net_message_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/net/protocol.hpp"
#include "engine/net/state_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  if (auto m = engine::decodeMessage(bytes)) {
    auto again = engine::decodeMessage(engine::encodeMessage(*m));
    if (!again || !(*again == *m)) std::abort();
  }
  if (auto record = engine::StateReader::parse(bytes)) {
    for (int i = 0; i < record->count(); ++i) {
      record->readFloat();
      record->readVec3();
      record->readQuat();
    }
  }
  return 0;
}
