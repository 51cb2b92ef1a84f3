#!/bin/sh
# scripts/pages.sh [kvpages options]
#     Installs what is missing, builds korventa.dll and kvpages for Windows
#     (build/render) and opens Halvora's property pages under Wine, on the
#     defaults or a preset (--load-preset), saving the settings on OK
#     (--save-preset), optionally while a file plays (--play FILE.wav).
# scripts/pages.sh --screenshots FOLDER [options]
#     Captures every page and the About box as PNG files, then closes; runs
#     under its own virtual display when there is no X display.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/render"
prefix="$build/wineprefix"

"$root/scripts/setup.sh"

log="$build/build.log"
mkdir -p "$build"
echo "pages: building korventa.dll and kvpages in $build"
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
           -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" --target korventa kvpages kvexample; } >"$log" 2>&1; then
    cat "$log"
    echo "pages: the build failed" >&2
    exit 1
fi

run() {
    if "$root/scripts/wine-run.sh" "$prefix" --start; then
        trap '"$root/scripts/wine-run.sh" "$prefix" --stop' EXIT
    fi
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d" \
        "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$build/tools/kvpages.exe" \
        --dll "$build/module/korventa.dll" "$@" </dev/null
}

if [ -z "$DISPLAY" ]; then
    case " $* " in
    *" --screenshots "*) ;;
    *) echo "pages: no X display; only --screenshots runs without one" >&2; exit 2 ;;
    esac
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
run "$@"
