#pragma once
// Seconds on the machine's monotonic clock: for deadlines, timeouts and pacing that must follow
// real time whatever the game's clock does (scaled, held or stepped by a test). Only differences
// between two readings mean anything; the origin is arbitrary.
#include <chrono>

namespace engine {

inline double monotonicSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace engine
