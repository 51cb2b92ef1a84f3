#!/bin/sh
# wine-run.sh PREFIX --start | --stop | PROGRAM [ARGS...]
# Runs a Windows program under Wine in the build tree's private prefix.
# --start creates the prefix on first use and starts one persistent wineserver
# and Wine's system services for the whole test run (a cold Wine start costs
# 1-2 s); --stop ends them.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d"
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)

case "$1" in
--start)
    if [ ! -f "$prefix/system.reg" ]; then
        mkdir -p "$prefix"
        "$WINE" wineboot -i </dev/null >/dev/null 2>&1
        "$WINESERVER" -w
    fi
    # A server that already serves the prefix (a render running beside the
    # tests) is as good as a new one.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
    "$WINE" wineboot </dev/null >/dev/null 2>&1
    ;;
--stop)
    "$WINESERVER" -k 2>/dev/null || true
    ;;
*)
    # Wine's service processes started by a program inherit its output
    # handles and outlive it; a file keeps them from holding the caller's
    # pipe open after the program has ended.
    log=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
    status=0
    "$WINE" "$@" </dev/null >"$log" 2>&1 || status=$?
    cat "$log"
    rm -f "$log"
    exit $status
    ;;
esac
