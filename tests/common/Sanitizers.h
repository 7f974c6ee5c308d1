// Whether the test program is built with AddressSanitizer: its shadow
// memory and the quarantine of freed blocks make a process's resident size
// several times what the code itself takes, so a bound on peak memory is
// set for that build apart (and says so), never dropped.
#pragma once

namespace TestSupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

} // namespace TestSupport
