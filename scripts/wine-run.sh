#!/bin/sh
# wine-run.sh PREFIX --start [OWNER] | --stop [OWNER] | PROGRAM [ARGS...]
# Runs a Windows program under Wine in the build tree's private prefix.
# --start creates the prefix on first use and starts one persistent wineserver
# and Wine's system services (a cold Wine start costs 1-2 s); --stop ends them.
# Several runs may share a prefix at once (renders side by side, a render
# beside the tests): each one signs in with --start under its OWNER process
# (the caller by default) and out with --stop, and only the last one out ends
# the server. An owner that died without signing out counts as gone.
set -e
prefix=$1
shift
. "$(dirname "$0")/wine-env.sh"
users="$prefix/.kv-users"

# Signing in and out, the prefix's creation and the server's start and end
# happen under one lock on the prefix. Wine's processes must not inherit the
# lock's descriptor (9>&-): the server would hold the lock for ever.
lock_prefix() {
    mkdir -p "$users"
    exec 9>"$prefix/.kv-lock"
    flock 9
}

case "$1" in
--start)
    owner=${2:-$PPID}
    lock_prefix
    if [ ! -f "$prefix/system.reg" ]; then
        "$WINE" wineboot -i </dev/null >/dev/null 2>&1 9>&-
        "$WINESERVER" -w 9>&-
    fi
    : >"$users/$owner"
    # A server that already serves the prefix stays as it is.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || true
    "$WINE" wineboot </dev/null >/dev/null 2>&1 9>&-
    ;;
--stop)
    owner=${2:-$PPID}
    lock_prefix
    rm -f "$users/$owner"
    for entry in "$users"/*; do
        [ -e "$entry" ] || continue
        kill -0 "${entry##*/}" 2>/dev/null || rm -f "$entry"
    done
    if [ -z "$(ls -A "$users")" ]; then
        "$WINESERVER" -k 9>&- 2>/dev/null || true
    fi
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
