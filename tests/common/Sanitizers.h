// Whether the test program is built with AddressSanitizer: its shadow
// memory and the quarantine of freed blocks make a process's resident size
// several times what the code itself takes, so a bound on peak memory is
// set for that build apart (and says so), never dropped.
#pragma once

#include <QByteArray>
#include <QtGlobal>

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

// While it lives, a program started from the test under AddressSanitizer
// leaves a segmentation fault to the system instead of reporting it and
// exiting 1: a test that makes a child crash on purpose sees the signal as
// it would without the sanitizer.
class TCrashesReachTheSystem {
public:
  TCrashesReachTheSystem()
      : had_(qEnvironmentVariableIsSet("ASAN_OPTIONS")), previous_(qgetenv("ASAN_OPTIONS")) {
    qputenv("ASAN_OPTIONS", previous_ + (previous_.isEmpty() ? "" : ":") + "handle_segv=0");
  }
  ~TCrashesReachTheSystem() {
    if (had_)
      qputenv("ASAN_OPTIONS", previous_);
    else
      qunsetenv("ASAN_OPTIONS");
  }
  TCrashesReachTheSystem(const TCrashesReachTheSystem &) = delete;
  TCrashesReachTheSystem &operator=(const TCrashesReachTheSystem &) = delete;

private:
  bool had_;
  QByteArray previous_;
};

} // namespace TestSupport
