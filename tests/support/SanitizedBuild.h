#pragma once

// Which sanitizer this test program was built with. GCC defines __SANITIZE_*__, clang answers
// __has_feature; a test that runs out of memory or address space on purpose asks here first.

#if defined(__SANITIZE_ADDRESS__)
#define DORV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORV_TEST_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define DORV_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DORV_TEST_TSAN 1
#endif
#endif

#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#define DORV_TEST_MSAN 1
#endif
#endif

namespace sanitized {

#ifdef DORV_TEST_ASAN
constexpr bool kAddress = true;
#else
constexpr bool kAddress = false;
#endif

#ifdef DORV_TEST_TSAN
constexpr bool kThread = true;
#else
constexpr bool kThread = false;
#endif

#ifdef DORV_TEST_MSAN
constexpr bool kMemory = true;
#else
constexpr bool kMemory = false;
#endif

//! The sanitizers keep their shadow memory in the address space and stop the program when memory runs out.
constexpr bool kAny = kAddress || kThread || kMemory;

} // namespace sanitized
