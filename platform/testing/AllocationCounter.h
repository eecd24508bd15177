#pragma once

#include <cstddef>

// The heap as the process uses it, seen from inside: every call to the
// allocator and the bytes it holds. Linking this in replaces the C
// allocator's entry points where the C library lets a program do so (or
// hooks the sanitizer's allocator), and otherwise operator new and delete.
namespace skiffwise::allocation {

// Whether malloc, realloc and free are seen, not only new and delete.
[[nodiscard]] bool seesTheCAllocator();

// Calls that allocated, resized or freed a block, since the process began.
[[nodiscard]] std::size_t calls();

// Bytes held now, and the most held since the last reset.
[[nodiscard]] std::size_t heapInUse();
[[nodiscard]] std::size_t heapPeakSinceReset();
void resetHeapPeak();

}  // namespace skiffwise::allocation
