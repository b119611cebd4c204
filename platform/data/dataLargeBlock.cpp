/*
 * Hands out memory for large arrays in one of two ways, chosen by the requested size alone. Below
 * KHugePage bytes it uses malloc. From KHugePage on it creates an anonymous private mapping
 * rounded up to whole huge pages and asks for huge-page backing. Free and resize must get the same
 * byte count the block was allocated with, because that count alone tells which way the block was
 * obtained and how large its mapping is.
 */
#include "dataLargeBlock.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t KHugePage = size_t(2) << 20;

// Rounds up to a whole number of KHugePage units: a request of 2 MiB plus one byte maps 4 MiB, and
// exactly 2 MiB maps 2 MiB.
size_t MappedSize(size_t ABytes) { return (ABytes + KHugePage - 1) / KHugePage * KHugePage; }

void AskForHugePages(void *APointer, size_t ASize)
{
#ifdef MADV_HUGEPAGE
  madvise(APointer, ASize, MADV_HUGEPAGE);
#endif
}

} // namespace

void *LargeBlockAllocate(size_t ABytes)
{
  if (ABytes < KHugePage) {
    // A zero-byte request asks malloc for one byte, so a null result always means failure.
    void *p = std::malloc(ABytes ? ABytes : 1);
    if (!p)
      throw std::bad_alloc();
    return p;
  }
  // A mapping of whole huge pages: the kernel places it on a huge-page
  // boundary, and it can grow by remapping.
  const size_t size = MappedSize(ABytes);
  void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    throw std::bad_alloc();
  AskForHugePages(p, size);
  return p;
}

void LargeBlockFree(void *APointer, size_t ABytes) noexcept
{
  if (!APointer)
    return;
  if (ABytes < KHugePage)
    std::free(APointer);
  else
    munmap(APointer, MappedSize(ABytes));
}

void *LargeBlockResize(void *APointer, size_t AOldBytes, size_t ANewBytes)
{
  if (!APointer)
    return LargeBlockAllocate(ANewBytes);
  // The block can be remapped in place only when both sizes are mapped. Crossing the threshold in
  // either direction copies the kept bytes into a fresh block of the other kind and frees the old
  // one.
  if (AOldBytes >= KHugePage && ANewBytes >= KHugePage) {
    const size_t oldSize = MappedSize(AOldBytes), newSize = MappedSize(ANewBytes);
    if (oldSize == newSize)
      return APointer;
    void *p = mremap(APointer, oldSize, newSize, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
      throw std::bad_alloc();
    AskForHugePages(p, newSize);
    return p;
  }
  void *p = LargeBlockAllocate(ANewBytes);
  std::memcpy(p, APointer, std::min(AOldBytes, ANewBytes));
  LargeBlockFree(APointer, AOldBytes);
  return p;
}
