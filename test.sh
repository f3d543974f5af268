#!/bin/sh
# Installs what is missing, builds Tavrick with its tests and runs every test.
# Exits non-zero when anything fails.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps"

jobs=$(nproc 2>/dev/null || echo 2)

# A compiler cache makes rebuilds in several checkouts cheap; paths are taken relative to the
# checkout so that two checkouts of the same sources share their objects.
launcher=""
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
  launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
build="$top/build/test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

# ctest runs every test in a process of its own; each test binary must also pass run whole, its
# tests in any order, so that no test leans on what another left behind.
find "$build/tests" -name '*_tests' -type f -perm -u+x | sort |
  xargs -P "$jobs" -I{} sh -c 'cd "$(dirname "{}")" && "{}" --gtest_shuffle >"{}.shuffled.log" 2>&1 ||
                                { echo "shuffled run failed: {}"; tail -40 "{}.shuffled.log"; exit 1; }'

# The threads that meet at the race data store, once more under ThreadSanitizer, which must
# report nothing.
tsan="$top/build/tsan"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
      -DTAVRICK_SANITIZE_THREAD=ON -DTAVRICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target engine_concurrency_tests backoffice_tests reportsftp_tests reports_concurrency_tests \
      upload_tests idle_peer_tests outputs_tests platform_tests session_tests
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/engine/engine_concurrency_tests"
# The results file's pieces, made on several threads and written on one of their own.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/platform/platform_tests" --gtest_filter='PieceWriter.*'
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/backoffice/backoffice_tests" --gtest_filter='AssignTimed.*'
# The FTP feed's worker and the window's thread that starts, stops and reads it.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/reports/ftp/reportsftp_tests"
# The same feed's worker reporting while the window's thread changes who hears it; and a timed
# race with every output on while the window's thread changes every option of the Setup page.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/outputs/outputs_tests"
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/reports/reports_concurrency_tests"
# A session's crossings handed off on a reader's thread while its loop's thread runs its commands.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/session/session_tests"
# The results upload's worker and the thread that lists, cancels and waits for it.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/upload/upload_tests"
# The viewer server's sender thread, which looks at what each viewer has taken, and the owner
# that lets the one that took least give way; the RMonitor slots' workers likewise.
TSAN_OPTIONS="halt_on_error=1" "$tsan/tests/links/idle_peer_tests"

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, which must report
# nothing: among them the decoder readers fed random and mutated bytes, the back-office
# database's reader on real, damaged, empty and random files, and the results and recovery
# files on full and read-only disks. With a warm compiler cache the build is mostly links.
asan="$top/build/asan"
cmake -S "$top" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
      -DTAVRICK_SANITIZE_ADDRESS=ON -DTAVRICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS="detect_leaks=1" ctest --test-dir "$asan" --output-on-failure -j "$jobs" --timeout 300
