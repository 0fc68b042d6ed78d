/*
 * Replaces the program's global operator new and delete with malloc and free, noting each
 * requested size before deciding whether to fail it. The largest size is shared by all threads,
 * while the failure switch is per thread.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> recording{false};
std::atomic<std::size_t> largestSeen{0};
thread_local bool failing = false;

void record(std::size_t size) {
  if (!recording.load(std::memory_order_relaxed)) return;
  std::size_t seen = largestSeen.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop also ends once another thread has stored an equal
  // or larger size.
  while (size > seen && !largestSeen.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}

}  // namespace

// The replaced global operators. The library's array and nothrow forms call these.
void* operator new(std::size_t size) {
  record(size);
  if (failing) throw std::bad_alloc();
  // malloc(0) may return null, which would read as a failure here.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace testsupport {

AllocationProbe::AllocationProbe() {
  largestSeen = 0;
  recording = true;
}

AllocationProbe::~AllocationProbe() {
  recording = false;
}

std::size_t AllocationProbe::largest() const {
  return largestSeen;
}

FailingAllocations::FailingAllocations() {
  failing = true;
}

FailingAllocations::~FailingAllocations() {
  failing = false;
}

}  // namespace testsupport
