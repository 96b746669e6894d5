#pragma once
// VELMORINE_ASSERT(condition, message): a check of our own contracts (a header's "must", an index
// a caller promised to keep in range), for programmer errors only. Bad outside input (files,
// packets, the command line) is never asserted: it gets a one-line error and the program goes on.
//
// On in builds without NDEBUG (debug and the sanitizer builds), where a broken contract prints
// the condition, the message and the place, then aborts; off in release builds, where neither
// argument is evaluated.
#include <cstdio>
#include <cstdlib>

namespace engine::detail {

[[noreturn]] inline void assertionFailed(const char* condition, const char* message,
                                         const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine::detail

#ifdef NDEBUG
#define VELMORINE_ASSERTS_ENABLED 0
#define VELMORINE_ASSERT(condition, message) static_cast<void>(sizeof(!(condition)))
#else
#define VELMORINE_ASSERTS_ENABLED 1
#define VELMORINE_ASSERT(condition, message) \
  ((condition) ? static_cast<void>(0)        \
               : ::engine::detail::assertionFailed(#condition, message, __FILE__, __LINE__))
#endif
