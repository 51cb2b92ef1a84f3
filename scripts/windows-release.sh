# Sourced by the commands that build or run korventa.dll under Wine: the
# Windows Release build in build/windows (the tests' tree, configured as
# scripts/test.sh does), its private Wine prefix, and how programs run there.
# The caller sets root (the checkout) first. KV_RENDER_TREE names a tree that
# holds the built tools already: it is used as it is, with its own prefix,
# and nothing is built.
build="${KV_RENDER_TREE:-$root/build/windows}"
prefix="$build/wineprefix"

# build_tree TARGET...: configures the tree on first use and builds the
# targets, one build of the tree at a time (the tests' and the scripts'
# builds share it: a second one waits, then finds the targets up to date).
build_tree() {
    mkdir -p "$build"
    flock "$build/.kv-build-lock" sh -c '
        root=$1 build=$2
        shift 2
        if [ ! -f "$build/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
                -DCMAKE_BUILD_TYPE=Release || exit 1
        fi
        cmake --build "$build" --target "$@"
    ' build_tree "$root" "$build" "$@"
}

# build_release NAME TARGET...: installs what is missing and builds the
# targets; NAME heads the messages (on stderr: standard output may carry a
# rendered file). On failure prints the build's log.
build_release() {
    name=$1
    shift
    [ -z "$KV_RENDER_TREE" ] || return 0
    "$root/scripts/setup.sh" >&2
    log=$(mktemp "${TMPDIR:-/tmp}/kv-build.XXXXXX")
    echo "$name: building $* in $build" >&2
    if ! build_tree "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        echo "$name: the build failed" >&2
        exit 1
    fi
    rm -f "$log"
}

# start_wine: signs this run in on the prefix's wineserver (starting it, and
# making the prefix on first use) and out again on exit; the last run out
# ends the server, so runs side by side never end one another's Wine.
start_wine() {
    trap '"$root/scripts/wine-run.sh" "$prefix" --stop $$' EXIT
    "$root/scripts/wine-run.sh" "$prefix" --start $$ || true
}

# with_wine PROGRAM [ARGS...]: runs a Windows program in the prefix on the
# caller's standard input and output, shown as it comes.
with_wine() (
    . "$root/scripts/wine-env.sh"
    "$WINE" "$@"
)

# in_wine PROGRAM [ARGS...]: the same, reading nothing.
in_wine() {
    with_wine "$@" </dev/null
}
