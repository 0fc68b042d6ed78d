#!/usr/bin/env bash
# The document, editor and application suites built and run once more under AddressSanitizer and
# UndefinedBehaviorSanitizer (the `asan` preset of CMakePresets.json), in a build directory of their own. Any
# finding, and any leak not named in tests/lsan-suppressions.txt, fails the test it came from.
set -euo pipefail
cd "$(dirname "$0")/.."
SUITES=(document_tests editor_tests app_tests)
JOBS=${JOBS:-$(nproc)}
# The preset names ccache as its compiler launcher; a machine without it builds without.
launcher=()
if ! command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi
cmake --preset asan "${launcher[@]}" > /dev/null
cmake --build --preset asan -j "$JOBS" --target "${SUITES[@]}"
export QT_QPA_PLATFORM=offscreen
labels=$(IFS='|'; echo "^(${SUITES[*]})\$")
ctest --preset asan -L "$labels" -j "$JOBS" "$@"
