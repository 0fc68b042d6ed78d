#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UBSan) in a build directory of their own, and
# runs each target once over every file of fuzz/seeds/TARGET/. Fails when a target does not build or a seed
# crashes, leaks or trips a sanitizer.
#   fuzz/build-fuzzers.sh              every target (CI runs this)
#   fuzz/build-fuzzers.sh TARGET...    only these
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${JOBS:-$(nproc)}

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVAVIDIR_FUZZ=ON -DRAVAVIDIR_TESTS=OFF "${launcher[@]}" > /dev/null

if (($# > 0)); then
  targets=("$@")
else
  mapfile -t targets < "$FUZZ_BUILD_DIR/fuzz/fuzzers.txt"
fi
# Only the fuzz targets and the libraries they link: the rest of the project is built by the tests' build.
cmake --build "$FUZZ_BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for target in "${targets[@]}"; do
  seeds=(fuzz/seeds/"$target"/*)
  [[ -f "${seeds[0]}" ]] || { echo "$target: no seeds in fuzz/seeds/$target/" >&2; exit 1; }
  # Files rather than a corpus folder: each runs exactly once and nothing is written back.
  if ! "$FUZZ_BUILD_DIR/fuzz/$target" -rss_limit_mb=4096 "${seeds[@]}" > "$FUZZ_BUILD_DIR/fuzz/$target.replay.log" 2>&1; then
    cat "$FUZZ_BUILD_DIR/fuzz/$target.replay.log" >&2
    echo "$target: a seed failed" >&2
    exit 1
  fi
  echo "$target: ${#seeds[@]} seeds replayed"
done
