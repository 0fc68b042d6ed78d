#!/usr/bin/env bash
# The suites whose code runs on several threads (core's queues and clocks, the page view's drawing workers,
# raster, raster cache, documents, the editor's page drawing), built and run once more under ThreadSanitizer in a build directory of
# their own. Any report fails the test it came from. What the
# sanitizer cannot see into (Debian's Qt and GLib, the MuPDF archive) is left out as
# tests/tsan-suppressions.txt explains.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TSAN_BUILD_DIR:-build/tsan}
SUITES=(core_tests ui_tests editor_tests raster_tests rastercache_tests document_tests)
sanitize=-fsanitize=thread
JOBS=${JOBS:-$(nproc)}
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVAVIDIR_TESTS=ON -DRAVAVIDIR_WERROR=ON \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize"
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${SUITES[@]}"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan-suppressions.txt halt_on_error=1 second_deadlock_stack=1"
labels=$(IFS='|'; echo "^(${SUITES[*]})\$")
ctest --test-dir "$BUILD_DIR" -L "$labels" --output-on-failure -j "$JOBS" "$@"
