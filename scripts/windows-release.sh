# Sourced by the commands that run korventa.dll under Wine: the Windows
# Release build in build/render, its private Wine prefix, and how programs
# run there. The caller sets root (the checkout) first. KV_RENDER_TREE names
# a tree that holds the built tools already (the tests' own): it is used as it
# is, with its own prefix, and nothing is built.
build="${KV_RENDER_TREE:-$root/build/render}"
prefix="$build/wineprefix"

# build_release NAME TARGET...: installs what is missing and builds the
# targets; NAME heads the messages (on stderr: standard output may carry a
# rendered file). On failure prints the build's log. Runs side by side build
# one at a time: the second finds the tools up to date.
build_release() {
    name=$1
    shift
    [ -z "$KV_RENDER_TREE" ] || return 0
    "$root/scripts/setup.sh" >&2
    log="$build/build.log"
    mkdir -p "$build"
    echo "$name: building $* in $build" >&2
    if ! flock "$build/.kv-build-lock" sh -c '
            root=$1 build=$2 log=$3
            shift 3
            cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
                -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 && cmake --build "$build" --target "$@" >>"$log" 2>&1
        ' build "$root" "$build" "$log" "$@"; then
        cat "$log" >&2
        echo "$name: the build failed" >&2
        exit 1
    fi
}

# start_wine: signs this run in on the prefix's wineserver (starting it, and
# making the prefix on first use) and out again on exit; the last run out
# ends the server, so runs side by side never end one another's Wine.
start_wine() {
    trap '"$root/scripts/wine-run.sh" "$prefix" --stop $$' EXIT
    "$root/scripts/wine-run.sh" "$prefix" --start $$ || true
}

# in_wine PROGRAM [ARGS...]: runs a Windows program in the prefix, its
# output shown as it comes.
in_wine() {
    WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d" \
        "$(command -v wine64 || echo /usr/lib/wine/wine64)" "$@" </dev/null
}
