#!/bin/sh
# Installs what is missing, builds Tavrick with its tests and runs every test: each test alone
# in the build as it ships, every benchmark once at its smallest size, the test programs where
# threads meet once more under ThreadSanitizer, and every test once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, each test program whole, its tests in a
# shuffled order. Exits non-zero when anything fails.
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
# The LLVM linker links the large test programs several times faster than the system's.
linker=""
if command -v ld.lld >/dev/null 2>&1; then
  linker="-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld"
fi

# Configures a build folder: optimised, with the line tables that a failure's stack and a
# sanitizer's report need (full debug information costs a quarter of the compile and more of
# the link); further options after the folder.
configure() {
  dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" $launcher $linker "$@" >/dev/null
}

# Runs test programs at once, as many as there are cores: one a line, its path under the build
# folder's tests/ and its arguments. Each runs in its own folder with its output in a log beside
# it, shown when it fails; one that has not ended after an hour fails.
run_programs() {
  dir=$1
  grep -v '^ *\(#\|$\)' | sed "s|^|$dir/tests/|" |
    xargs -P "$jobs" -L 1 sh -c 'cd "$(dirname "$0")" &&
                                 timeout 3600 "$0" "$@" >"$0.log" 2>&1 </dev/null ||
                                 { echo "failed: $0 $*"; tail -60 "$0.log"; exit 1; }'
}

export QT_QPA_PLATFORM=offscreen

# The build as it ships: the program, its tools, the tests and the benchmarks. Every test in a
# process of its own, and every benchmark once, so that one that crashes is found.
build="$top/build/test"
configure "$build"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
python3 "$top/bench/smoke.py" "$build/bench" "$jobs"

# The threads that meet, once more under ThreadSanitizer, which must report nothing: a test
# program a line (its path under tests/), with the filter of its tests where only some have
# threads meet. Only these programs are built; ctest does not run here, so no program is asked
# for its tests as it is built.
tsan_programs=$(cat <<'EOF'
# The threads that meet at the race data store.
engine/engine_concurrency_tests
# The results file's pieces, made on several threads and written on one of their own.
platform/platform_tests --gtest_filter=PieceWriter.*
backoffice/backoffice_tests --gtest_filter=AssignTimed.*
# The FTP feed's worker and the window's thread that starts, stops and reads it.
reports/ftp/reportsftp_tests
# The same feed's worker reporting while the window's thread changes who hears it; and a timed
# race with every output on while the window's thread changes every option of the Setup page.
outputs/outputs_tests
reports/reports_concurrency_tests
# A lap-times set's files made on a thread beside the one that writes them.
reports/reports_tests --gtest_filter=FilesMadeAhead.*:CsvExportTest.*:HtmlExportTest.*
# A session's crossings handed off on a reader's thread while its loop's thread runs its
# commands.
session/session_tests
# The results upload's worker and the thread that lists, cancels and waits for it.
upload/upload_tests
# A printout laid out and written on a thread of its own while the window's loop goes on.
print/print_tests --gtest_filter=PrintToFileTest.*
# A grid's printout the same (the print dialog's own file-list thread, which Qt runs, left out).
grid/grid_tests --gtest_filter=GridPrint.*:-GridPrint.ThePrintDialogOffersAPdfFileInPlaceOfAPrinter
# The viewer server's sender thread, which looks at what each viewer has taken, and the owner
# that lets the one that took least give way; the RMonitor slots' workers likewise.
links/idle_peer_tests
EOF
)
tsan="$top/build/tsan"
configure "$tsan" -DTAVRICK_SANITIZE_THREAD=ON -DTAVRICK_BUILD_BENCH=OFF \
          -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
echo "$tsan_programs" | grep -v '^ *\(#\|$\)' | awk '{ n = split($1, path, "/"); print path[n] }' |
  xargs cmake --build "$tsan" -j "$jobs" --target
export TSAN_OPTIONS="halt_on_error=1"
echo "$tsan_programs" | run_programs "$tsan"

# Every test once more under AddressSanitizer and UndefinedBehaviorSanitizer, which must report
# nothing: among them the decoder readers fed random and mutated bytes, the back-office
# database's reader on real, damaged, empty and random files, and the results and recovery
# files on full and read-only disks. Each test program runs whole, its tests in a shuffled
# order, so that no test leans on what another left behind; the tests that are no program's
# (the scripts through the tools) run through ctest.
asan="$top/build/asan"
configure "$asan" -DTAVRICK_SANITIZE_ADDRESS=ON -DTAVRICK_BUILD_BENCH=OFF
# The test programs and the tools they run; not the program itself, which no test starts.
ninja -C "$asan" -t targets all | sed -n 's|^tests/\([^:]*/\)*\([^:/]*_tests\): .*|\2|p' |
  xargs cmake --build "$asan" -j "$jobs" --target
export ASAN_OPTIONS="detect_leaks=1"
(cd "$asan/tests" && find . -name '*_tests' -type f -perm -u+x | sed 's|^\./||; s|$| --gtest_shuffle|') |
  sort | run_programs "$asan"
scripts=$(ctest --test-dir "$asan" --show-only=json-v1 | python3 -c '
import json, sys
tests = json.load(sys.stdin)["tests"]
print("|".join(t["name"] for t in tests
               if not any(a.startswith("--gtest_filter=") for a in t.get("command", []))))')
ctest --test-dir "$asan" --output-on-failure -j "$jobs" --timeout 300 -R "^($scripts)\$"
