// Whether this build runs under AddressSanitizer: a few slow tests use fewer repetitions or files there, with
// every case and code path kept. g++ says so with __SANITIZE_ADDRESS__, clang (which builds the sanitized programs
// here) only through __has_feature.
#pragma once

namespace sorvel::testing {

#if defined(__SANITIZE_ADDRESS__)
#define SORVEL_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVEL_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef SORVEL_UNDER_ADDRESS_SANITIZER
inline constexpr bool underSanitizers = true;
#else
inline constexpr bool underSanitizers = false;
#endif

// How many times longer a test waits for work the program does under the sanitizers: AddressSanitizer and
// UndefinedBehaviorSanitizer at -O1 run file-heavy work, such as checking and removing 30,000 reviewed files,
// several times slower than the release build.
inline constexpr int sanitizerSlowdown = underSanitizers ? 4 : 1;

}  // namespace sorvel::testing
