#pragma once
// Pauses the leak checker of sanitizer builds for a scope on this thread: what is allocated
// meanwhile is never reported as leaked. Window tests hold one: SDL's display start-up and the
// GL driver keep state until the process ends, in libraries unloaded before the report, so it can
// be neither freed nor suppressed by name. Every other test is leak-checked.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORINE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORINE_LEAK_CHECK 1
#endif
#endif

#ifdef VELMORINE_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <optional>
#include <string>
#endif

namespace testing_support {

class ScopedLeakCheckPause {
 public:
#ifdef VELMORINE_LEAK_CHECK
  ScopedLeakCheckPause() { __lsan_disable(); }
  ~ScopedLeakCheckPause() { __lsan_enable(); }
#else
  ScopedLeakCheckPause() = default;
#endif
  ScopedLeakCheckPause(const ScopedLeakCheckPause&) = delete;
  ScopedLeakCheckPause& operator=(const ScopedLeakCheckPause&) = delete;
};

// The same for the programs this process starts while the scope lives (a windowed run of the
// game binary meets the same display libraries): their leak report is turned off through
// ASAN_OPTIONS, and the earlier value comes back at the end of the scope.
class ScopedChildLeakCheckOff {
 public:
#ifdef VELMORINE_LEAK_CHECK
  ScopedChildLeakCheckOff() {
    const char* now = std::getenv("ASAN_OPTIONS");
    if (now) saved_ = now;
    std::string options = saved_ ? *saved_ + ":detect_leaks=0" : "detect_leaks=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
  }
  ~ScopedChildLeakCheckOff() {
    if (saved_)
      setenv("ASAN_OPTIONS", saved_->c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }

 private:
  std::optional<std::string> saved_;
#else
  ScopedChildLeakCheckOff() = default;
#endif
  ScopedChildLeakCheckOff(const ScopedChildLeakCheckOff&) = delete;
  ScopedChildLeakCheckOff& operator=(const ScopedChildLeakCheckOff&) = delete;
};

}  // namespace testing_support
