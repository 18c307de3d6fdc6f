// The program's replacement of the plain and array forms of operator new and
// delete: each counts the usable size of its block. The aligned forms stay the
// runtime's own, since blocks never pass between the two families.
#include "heap_peak_support.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};

void* Allocate(size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block) return nullptr;
  const size_t usable = malloc_usable_size(block);
  const size_t held = g_held.fetch_add(usable, std::memory_order_relaxed) + usable;
  size_t peak = g_peak.load(std::memory_order_relaxed);
  while (held > peak && !g_peak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
  return block;
}

void Release(void* block) noexcept {
  if (!block) return;
  g_held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

void* AllocateOrThrow(size_t size) {
  if (void* block = Allocate(size)) return block;
  throw std::bad_alloc();
}

}  // namespace

CHeapPeak::CHeapPeak() : start_(g_held.load()) { g_peak.store(start_); }

size_t CHeapPeak::Growth() const {
  const size_t peak = g_peak.load();
  return peak > start_ ? peak - start_ : 0;
}

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }
