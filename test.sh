#!/bin/sh
# Installs what is missing, builds Tavrick with its tests and runs every test.
# Exits non-zero when anything fails.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"

jobs=$(nproc 2>/dev/null || echo 2)
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
