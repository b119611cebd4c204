#include "dataLargeBlock.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {
constexpr size_t KHugePage = size_t(2) << 20;
} // namespace

void *LargeBlockAllocate(size_t ABytes)
{
  if (ABytes < KHugePage) {
    void *p = std::malloc(ABytes ? ABytes : 1);
    if (!p)
      throw std::bad_alloc();
    return p;
  }
  const size_t size = (ABytes + KHugePage - 1) / KHugePage * KHugePage;
  void *p = std::aligned_alloc(KHugePage, size);
  if (!p)
    throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, size, MADV_HUGEPAGE);
#endif
  return p;
}

void LargeBlockFree(void *APointer, size_t) noexcept
{
  std::free(APointer);
}
