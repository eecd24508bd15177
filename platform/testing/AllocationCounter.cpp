#include "platform/testing/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SKIFFWISE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIFFWISE_ASAN 1
#endif
#endif

#if defined(SKIFFWISE_ASAN)
// The sanitizer runtime's own interface, which not every compiler ships a
// header for.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* block);
}
#elif defined(__GLIBC__)
#include <malloc.h>
#else
#include <malloc/malloc.h>
#endif

namespace skiffwise::allocation {

namespace {

std::atomic<std::size_t> callCount{0};
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void added(std::size_t bytes) {
  callCount.fetch_add(1, std::memory_order_relaxed);
  const std::size_t now = inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  std::size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void removed(std::size_t bytes) {
  callCount.fetch_add(1, std::memory_order_relaxed);
  inUse.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace

std::size_t calls() { return callCount.load(); }
std::size_t heapInUse() { return inUse.load(); }
std::size_t heapPeakSinceReset() { return peak.load(); }
void resetHeapPeak() { peak = inUse.load(); }

#if defined(SKIFFWISE_ASAN)

// The sanitizer's allocator serves malloc and new alike and tells its hooks.
namespace {

void mallocHook(const volatile void* block, std::size_t) { added(__sanitizer_get_allocated_size(block)); }
void freeHook(const volatile void* block) { removed(__sanitizer_get_allocated_size(block)); }
const int installed = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);

}  // namespace

bool seesTheCAllocator() { return installed != 0; }

}  // namespace skiffwise::allocation

#elif defined(__GLIBC__)

}  // namespace skiffwise::allocation

// The C library's own entry points, which it exports for programs that
// replace malloc; new and delete come here through malloc and free.
// NOLINTBEGIN(bugprone-reserved-identifier): the C library names them so.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace skiffwise::allocation {

namespace {

void* counted(void* block) {
  if (block != nullptr) added(malloc_usable_size(block));
  return block;
}

}  // namespace

bool seesTheCAllocator() { return true; }

}  // namespace skiffwise::allocation

using skiffwise::allocation::counted;

extern "C" {

void* malloc(std::size_t size) { return counted(__libc_malloc(size)); }
void* calloc(std::size_t count, std::size_t size) { return counted(__libc_calloc(count, size)); }
void* memalign(std::size_t alignment, std::size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  *block = memalign(alignment, size);
  return *block == nullptr ? ENOMEM : 0;
}

void free(void* block) {
  if (block == nullptr) return;
  skiffwise::allocation::removed(malloc_usable_size(block));
  __libc_free(block);
}

void* realloc(void* block, std::size_t size) {
  const std::size_t before = block == nullptr ? 0 : malloc_usable_size(block);
  void* resized = __libc_realloc(block, size);
  if (resized == nullptr && size != 0) return nullptr;
  if (before != 0) skiffwise::allocation::removed(before);
  return counted(resized);
}

}  // extern "C"

#else

// Elsewhere only new and delete are seen.
namespace {

std::size_t blockSize(void* block) { return malloc_size(block); }

void* allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  added(blockSize(block));
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  removed(blockSize(block));
  std::free(block);
}

}  // namespace

bool seesTheCAllocator() { return false; }

}  // namespace skiffwise::allocation

void* operator new(std::size_t size) { return skiffwise::allocation::allocate(size); }
void* operator new[](std::size_t size) { return skiffwise::allocation::allocate(size); }
void operator delete(void* block) noexcept { skiffwise::allocation::release(block); }
void operator delete[](void* block) noexcept { skiffwise::allocation::release(block); }
void operator delete(void* block, std::size_t) noexcept { skiffwise::allocation::release(block); }
void operator delete[](void* block, std::size_t) noexcept { skiffwise::allocation::release(block); }

#endif
