#pragma once
// A benchmark main that runs every size on reused heap memory. glibc hands blocks over 32 MB out as fresh
// mappings on every iteration and smaller ones from its reused heap, so without this only the largest sizes
// would pay for first-touch page faults (about 3 ms per MB on some virtual machines) and sizes, or a peer
// that copies bytes, would not be compared like for like.

#include <benchmark/benchmark.h>
#include <malloc.h>

inline int runBenchmarksOnReusedHeap(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
