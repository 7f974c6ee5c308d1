#pragma once
// Large memory pages under big arrays that are about to be filled.

#include <cstddef>

// Asks for large pages under the untouched room of a big array (advice
// only, nothing changes when the system does not take it): a large drawing
// then fills a few dozen pages instead of thousands, each of which costs a
// fault when it is first written. Call it between reserving the room and
// writing into it.
void AdviseLargePages(const void *data, size_t bytes);
