#pragma once
// Benchmark mains that set the heap up before anything allocates.
// - runBenchmarksOnReusedHeap: every size on reused heap memory. glibc hands blocks over 32 MB out as fresh
//   mappings on every iteration and smaller ones from its reused heap, so without this only the largest sizes
//   would pay for first-touch page faults (about 3 ms per MB on some virtual machines) and sizes, or a peer
//   that copies bytes, would not be compared like for like.
// - runBenchmarksOnApplicationHeap: the heap as the application's main() sets it up, for figures that must be
//   what a user's process sees (how much freed memory the heap keeps decides whether a render's buffers find
//   their pages in place).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "platform/core/ProcessHeap.h"

inline int runRegisteredBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

inline int runBenchmarksOnReusedHeap(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return runRegisteredBenchmarks(argc, argv);
}

inline int runBenchmarksOnApplicationHeap(int argc, char** argv) {
  core::keepFreedHeapMemory();
  return runRegisteredBenchmarks(argc, argv);
}
