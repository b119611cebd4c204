#pragma once
// Blocks for large arrays (one entry per row or node of a big table): from
// two megabytes on they are mapped on their own and asked to be backed by
// huge pages, since faulting in a fresh array 4 KiB at a time costs as much
// as the work done on it; smaller ones come from malloc as usual.
#include <cstddef>
#include <vector>

void *LargeBlockAllocate(size_t ABytes);
void LargeBlockFree(void *APointer, size_t ABytes) noexcept;
// Gives the block room for ANewBytes, keeping its first bytes (as realloc
// does); a mapped block grows by remapping, without copying its pages.
void *LargeBlockResize(void *APointer, size_t AOldBytes, size_t ANewBytes);

template <class T>
struct TLargeBlockAllocator
{
  using value_type = T;
  TLargeBlockAllocator() = default;
  template <class U>
  TLargeBlockAllocator(const TLargeBlockAllocator<U> &) noexcept
  {
  }
  T *allocate(size_t ACount) { return static_cast<T *>(LargeBlockAllocate(ACount * sizeof(T))); }
  void deallocate(T *APointer, size_t ACount) noexcept { LargeBlockFree(APointer, ACount * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeBlockAllocator<U> &) const noexcept
  {
    return true;
  }
};

template <class T>
using TLargeVector = std::vector<T, TLargeBlockAllocator<T>>;
