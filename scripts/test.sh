#!/bin/sh
# Installs what is missing, builds every configuration and runs every test
# suite: native under AddressSanitizer + UBSan, the thread tests under
# ThreadSanitizer, and the Windows build under Wine. Exits non-zero on any
# failure.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
jobs=$(nproc)

# A configured tree re-runs CMake by itself when the build files change.
configure() {
    dir=$1
    shift
    [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
configure build/native -DKV_SANITIZE=ON
configure build/tsan -DKV_TSAN=ON
for dir in build/native build/tsan; do
    cmake --build "$dir" -j "$jobs"
done
# The Windows tree is the one the render and page scripts use.
. scripts/windows-release.sh
build_tree all

status=0
ctest --test-dir build/native --output-on-failure -j "$jobs" || status=1
ctest --test-dir build/tsan --output-on-failure -j "$jobs" || status=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build/windows --output-on-failure -j "$jobs" || status=1
exit $status
