/*
 * Replaces the global new and delete with malloc and free that keep two atomic totals, the bytes
 * in use and their peak. To measure a piece of work, reset the peak, note the bytes in use, run
 * it, then subtract that from the peak.
 */
#include "bench/heap/HeapCounter.h"

#if defined(__linux__)
#include <malloc.h>
#else
#include <malloc/malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>

namespace skiffwise::bench {

namespace {

// What the allocator really reserved for the block.
std::size_t blockSize(void* block) {
#if defined(__linux__)
  return malloc_usable_size(block);
#else
  return malloc_size(block);
#endif
}

std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
  // malloc(0) may return null, which would pass for exhausted memory.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t now = inUse += blockSize(block);
  std::size_t seen = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads seen: with now 500, if another thread has stored 600, the loop ends
  // and 600 stays.
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  // The size must be read before the block is freed.
  inUse -= blockSize(block);
  std::free(block);
}

}  // namespace

std::size_t heapInUse() { return inUse.load(); }
std::size_t heapPeakSinceReset() { return peak.load(); }
void resetHeapPeak() { peak = inUse.load(); }

}  // namespace skiffwise::bench

void* operator new(std::size_t size) { return skiffwise::bench::allocate(size); }
void* operator new[](std::size_t size) { return skiffwise::bench::allocate(size); }
void operator delete(void* block) noexcept { skiffwise::bench::release(block); }
void operator delete[](void* block) noexcept { skiffwise::bench::release(block); }
void operator delete(void* block, std::size_t) noexcept { skiffwise::bench::release(block); }
void operator delete[](void* block, std::size_t) noexcept { skiffwise::bench::release(block); }
