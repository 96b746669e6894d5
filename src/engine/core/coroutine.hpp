#pragma once
// Timed sequences as C++20 coroutines, resumed by the engine in game time:
//
//   engine::Coroutine Spawner::sequence() {
//     co_await engine::waitForSeconds(0.01f);
//     ...
//   }
//   startCoroutine(sequence());
//
// A sequence runs synchronously until its first co_await. Waits are in scaled game time, so they
// stand still while the time scale is 0. The owning component stops its sequences when it is
// destroyed or its object becomes inactive.
#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class Coroutine {
 public:
  struct promise_type {
    double wakeTime = 0;  // game time at which to resume
    long wakeFrame = -1;  // frame count at which to resume (nextFrame)
    Coroutine get_return_object() {
      return Coroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Coroutine() = default;
  explicit Coroutine(Handle h) : handle_(h) {}
  Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// Awaitable: resume once `seconds` of game time have passed.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Awaitable: resume in the next frame's sequence phase.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline WaitForSeconds waitForSeconds(float seconds) { return {seconds}; }
inline NextFrame nextFrame() { return {}; }

}  // namespace engine
