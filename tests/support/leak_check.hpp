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

}  // namespace testing_support
