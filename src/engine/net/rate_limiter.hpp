#pragma once
// A token bucket: `rate` tokens a second up to `burst`; each allowed event takes one token.
namespace engine {

class TokenBucket {
 public:
  TokenBucket() = default;
  // Full at `now`.
  TokenBucket(double rate, double burst, double now = 0)
      : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

  // Refills for the time since the last call, then takes a token if there is one.
  bool take(double nowSeconds) {
    if (nowSeconds > last_) {
      tokens_ += (nowSeconds - last_) * rate_;
      if (tokens_ > burst_) tokens_ = burst_;
    }
    last_ = nowSeconds;
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

 private:
  double rate_ = 0, burst_ = 0, tokens_ = 0, last_ = 0;
};

// Per-peer limits on what a peer may send (per second, with the burst allowed at once).
struct RateLimits {
  double controlRate = 50, controlBurst = 100;  // room, lobby and property requests
  double stateRate = 40, stateBurst = 40;       // state records, per object the peer owns
  double callRate = 10, callBurst = 20;         // remote calls
};

}  // namespace engine
