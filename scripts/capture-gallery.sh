#!/bin/sh
# capture-gallery.sh [OUT.png]: builds the control gallery, shows it under a
# virtual X display in the Windows build's Wine prefix and writes what the
# screen shows as a PNG (default build/windows/gallery.png).
set -e
cd "$(dirname "$0")/.."
out=${1:-build/windows/gallery.png}
[ -f build/windows/CMakeCache.txt ] ||
    cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows --target kvgallery >/dev/null
prefix=$PWD/build/windows/wineprefix
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kvgallery.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
    scripts/wine-run.sh '$prefix' --start &&
    scripts/wine-run.sh '$prefix' build/windows/tools/kvgallery.exe '$scratch/gallery.bmp'"
python3 scripts/bmp-to-png.py "$scratch/gallery.bmp" "$out"
echo "$out"
