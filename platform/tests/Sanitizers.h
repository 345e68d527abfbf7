// Whether this build runs under AddressSanitizer: a few slow tests use fewer repetitions or files there, with
// every case and code path kept.
#pragma once

namespace sorvel::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool underSanitizers = true;
#else
inline constexpr bool underSanitizers = false;
#endif

}  // namespace sorvel::testing
