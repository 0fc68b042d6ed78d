#include "platform/core/ProcessHeap.h"

#include <malloc.h>

#include "platform/core/Log.h"

namespace core {

namespace {
constexpr int kHeapTrimThreshold = 32 << 20;
}  // namespace

bool keepFreedHeapMemory() {
  if (mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold) == 1) return true;
  qCWarning(lcDocument, "cannot raise the heap trim threshold");
  return false;
}

}  // namespace core
