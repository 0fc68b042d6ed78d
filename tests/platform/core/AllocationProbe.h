#pragma once
// Records the largest single allocation made through operator new while a probe is alive, so tests can
// check that code stays within a memory cap it was given.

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

}  // namespace testsupport
