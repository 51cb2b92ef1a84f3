# Sourced by the commands that run korventa.dll under Wine: the Windows
# Release build in build/render, its private Wine prefix, and how programs
# run there. The caller sets root (the checkout) first.
build="$root/build/render"
prefix="$build/wineprefix"

# build_release NAME TARGET...: installs what is missing and builds the
# targets; NAME heads the messages. On failure prints the build's log.
build_release() {
    name=$1
    shift
    "$root/scripts/setup.sh"
    log="$build/build.log"
    mkdir -p "$build"
    echo "$name: building $* in $build"
    if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
               -DCMAKE_BUILD_TYPE=Release &&
           cmake --build "$build" --target "$@"; } >"$log" 2>&1; then
        cat "$log"
        echo "$name: the build failed" >&2
        exit 1
    fi
}

# start_wine: one wineserver for the run, unless one serves the prefix
# already (it then stays); the prefix is made on first use.
start_wine() {
    if "$root/scripts/wine-run.sh" "$prefix" --start; then
        trap '"$root/scripts/wine-run.sh" "$prefix" --stop' EXIT
    fi
}

# in_wine PROGRAM [ARGS...]: runs a Windows program in the prefix, its
# output shown as it comes.
in_wine() {
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d" \
        "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$@" </dev/null
}
