#!/usr/bin/env bash
# Rewrites tests/raster/golden-renders.tsv, the hashes of the matched renders of the raster test fixtures,
# from the current code. Run it after a deliberate change to what a render draws, look at the PNGs it leaves
# in <build>/test-tmp/golden/, and commit the file with the change.
#   scripts/update-golden-renders.sh [build folder, default build/test]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/test}"
cmake --build "$build" -j4 --target raster_tests
RAVAVIDIR_WRITE_GOLDEN_RENDERS="$root/tests/raster/golden-renders.tsv" QT_QPA_PLATFORM=offscreen \
  "$build/tests/raster/raster_tests" --gtest_filter='GoldenRenders.*'
echo "written: $root/tests/raster/golden-renders.tsv (PNGs in $build/test-tmp/golden)"
