#pragma once
// Test hooks on the replaced operator new. AllocationProbe records the largest single allocation made while
// it is alive, so tests can check that code stays within a memory cap it was given. FailingAllocations makes
// every allocation of the calling thread throw std::bad_alloc while it is alive, so tests can see how code
// that a C library calls back into reports the failure.

#include <cstddef>

namespace testsupport {

class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;
  std::size_t largest() const;
};

class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace testsupport
