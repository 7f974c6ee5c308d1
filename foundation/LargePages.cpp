/*
 * Asks Linux for huge pages under the 2 MiB-aligned inside of a buffer; elsewhere it does nothing.
 */
#include "LargePages.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

void AdviseLargePages(const void *data, size_t bytes) {
#ifdef __linux__
  constexpr uintptr_t LargePage = uintptr_t(2) << 20;
  const uintptr_t first = (uintptr_t(data) + LargePage - 1) & ~(LargePage - 1);
  const uintptr_t last = (uintptr_t(data) + bytes) & ~(LargePage - 1);
  if (last > first)
    madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data, (void)bytes;
#endif
}
