#include "platform/core/ProcessHeap.h"

#include <malloc.h>

#include "platform/core/Log.h"

namespace core {

namespace {
constexpr int kHeapTrimThreshold = 32 << 20;
// Setting the trim threshold stops glibc from raising its mmap threshold as blocks are freed, so blocks over
// 128 KiB (a page's text) would each be a fresh mapping, faulted in and unmapped again. This is the ceiling
// glibc would have raised it to.
constexpr int kMmapThreshold = 32 << 20;
}  // namespace

bool keepFreedHeapMemory() {
  if (mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) == 1 && mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1) return true;
  qCWarning(lcDocument, "cannot raise the heap trim and mmap thresholds");
  return false;
}

}  // namespace core
