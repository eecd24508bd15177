#pragma once

#include <cstddef>

namespace skiffwise::bench {

// Bytes the process holds on the heap now, and the most it held since the
// last reset, counted by the replaced global operator new and delete.
std::size_t heapInUse();
std::size_t heapPeakSinceReset();
void resetHeapPeak();

}  // namespace skiffwise::bench
