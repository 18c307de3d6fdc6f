// An allocator for the few large buffers that are filled once and dropped
// whole (a registry hive's entries and names). From 2 MiB on, a buffer gets
// its own mapping, on which the system is asked for huge pages: one page
// fault then fills 2 MiB instead of 4 KiB, which is what filling such a
// buffer mostly costs on a virtual machine.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace detail {

template <class T>
struct LargeBufferAllocator {
  using value_type = T;
  static constexpr size_t kMappedFrom = size_t{2} << 20;

  LargeBufferAllocator() = default;
  template <class U>
  LargeBufferAllocator(const LargeBufferAllocator<U>&) {}  // from the rebound allocators of a container

  T* allocate(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = count * sizeof(T);
    if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    madvise(mapped, bytes, MADV_HUGEPAGE);  // only a hint: without it the pages are small
    return static_cast<T*>(mapped);
  }

  void deallocate(T* buffer, size_t count) {
    const size_t bytes = count * sizeof(T);
    if (bytes < kMappedFrom) {
      ::operator delete(buffer);
    } else {
      munmap(buffer, bytes);
    }
  }

  template <class U>
  bool operator==(const LargeBufferAllocator<U>&) const {
    return true;
  }
};

}  // namespace detail
