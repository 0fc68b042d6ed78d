#!/usr/bin/env bash
# Installs what is missing, builds RAV Avidir (Release) and starts it.
# Usage: ./run.sh [file.pdf]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build/release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVAVIDIR_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target ravavidir
exec "$BUILD_DIR/src/app/ravavidir" "$@"
