#!/bin/sh
# scripts/render.sh
#     Installs what is missing, builds korventa.dll and the render tools for
#     Windows (build/render), generates the bundled example and renders it
#     through korventa.dll in Wine's filter graph manager.
# scripts/render.sh [options] --impulse IMPULSE INPUT.wav OUTPUT.wav
#     Renders one's own file the same way; the options are kvgraphrender's
#     (scripts/render.sh --help lists them). Paths are taken as given, relative
#     to the current folder.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/render"
prefix="$build/wineprefix"

"$root/scripts/setup.sh"

log="$build/build.log"
mkdir -p "$build"
echo "render: building korventa.dll and the render tools in $build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target korventa kvgraphrender kvexample; } >"$log" 2>&1; then
    cat "$log"
    echo "render: the build failed" >&2
    exit 1
fi

# One wineserver for the run, unless one serves the prefix already (it then
# stays); the prefix is made on first use.
if "$root/scripts/wine-run.sh" "$prefix" --start; then
    trap '"$root/scripts/wine-run.sh" "$prefix" --stop' EXIT
fi
wine() {
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d" \
        "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$@" </dev/null
}
render() {
    wine "$build/tools/kvgraphrender.exe" --dll "$build/module/korventa.dll" "$@"
}

if [ $# -gt 0 ]; then
    status=0
    render "$@" || status=$?
    exit $status
fi

example="$build/example"
mkdir -p "$example"
wine "$build/tools/kvexample.exe" "$example"
status=0
render --impulse "$example/synthetic-hall.wav" --dry 0 --wet -6 --quality 5 \
    "$example/pluck-melody.wav" "$example/pluck-melody-hall.wav" || status=$?
[ $status -eq 0 ] || exit $status
cat <<EOF

The example is in $example:
  pluck-melody.wav       the dry signal, a plucked-string melody (44.1 kHz stereo)
  synthetic-hall.wav     the impulse, a synthetic 2-second concert hall
  pluck-melody-hall.wav  the melody played in the hall: rendered by korventa.dll
                         in Wine's filter graph (dry 0 dB, wet -6 dB, quality 5)
Render your own file with
  scripts/render.sh [options] --impulse IMPULSE INPUT.wav OUTPUT.wav
EOF
