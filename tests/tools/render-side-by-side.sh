#!/bin/sh
# render-side-by-side.sh TREE: two renders through scripts/render.sh at once
# on one Wine prefix, as a user starts a second render while a long one runs.
# The long one reads its input from a pipe that stalls until the short one
# has finished, so it is still running when the short one's exit ends its
# part of Wine. Both must complete with status 0 and whole outputs; a render
# of a missing file beside them fails with status 1; standard output carries
# the tool's summary alone. TREE holds the built kvgraphrender.exe and
# korventa.dll; the renders get a prefix of their own in a scratch folder.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tree=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-side-by-side.XXXXXX")
export KV_RENDER_TREE="$work/tree"
prefix="$KV_RENDER_TREE/wineprefix"
cleanup() {
    # A gate still shut would keep the long render's feeder waiting for ever.
    [ -p "$work/gate" ] && exec 3<>"$work/gate" && echo open >&3
    WINEPREFIX="$prefix" "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$KV_RENDER_TREE"
ln -s "$tree/tools" "$KV_RENDER_TREE/tools"
ln -s "$tree/module" "$KV_RENDER_TREE/module"

fail() {
    echo "render-side-by-side: $*" >&2
    for f in "$work"/*.err; do echo "--- $f" >&2; cat "$f" >&2; done
    exit 1
}

sox -n -r 22050 -c 2 -b 16 "$work/long.wav" synth 20 pinknoise vol 0.3
sox -n -r 22050 -c 2 -b 16 "$work/short.wav" synth 2 pinknoise vol 0.3
sox -n -r 22050 -c 2 -b 16 "$work/hall.wav" synth 0.5 noise fade 0 0.5 0.5 vol 0.5
mkfifo "$work/gate"

# The long render: half its input, then the rest once the gate opens.
{
    head -c 400044 "$work/long.wav"
    read -r _ <"$work/gate"
    tail -c +400045 "$work/long.wav"
} | "$root/scripts/render.sh" --impulse "$work/hall.wav" - "$work/long-out.wav" \
    >"$work/long.out" 2>"$work/long.err" &
long=$!

# Once the long render is under way (its output started), the short one and
# a failing one run beside it.
i=0
until [ -e "$work/long-out.wav.part" ]; do
    i=$((i + 1))
    [ $i -lt 600 ] || fail "the long render did not start"
    sleep 0.1
done
"$root/scripts/render.sh" --impulse "$work/hall.wav" "$work/short.wav" "$work/short-out.wav" \
    >"$work/short.out" 2>"$work/short.err"
short=$?
"$root/scripts/render.sh" --impulse "$work/hall.wav" "$work/none.wav" "$work/none-out.wav" \
    >"$work/none.out" 2>"$work/none.err"
none=$?
echo open >"$work/gate"
wait $long
longStatus=$?

[ $short -eq 0 ] || fail "the short render ended with $short"
[ $longStatus -eq 0 ] || fail "the long render ended with $longStatus"
[ $none -eq 1 ] || fail "the render of a missing file ended with $none"
[ "$(soxi -s "$work/short-out.wav")" = $((2 * 22050 + 11025)) ] || fail "the short output is not whole"
[ "$(soxi -s "$work/long-out.wav")" = $((20 * 22050 + 11025)) ] || fail "the long output is not whole"
[ ! -e "$work/long-out.wav.part" ] && [ ! -e "$work/none-out.wav" ] || fail "a render left a file behind"
# Standard output carries the tool's summary alone.
for run in long short; do
    [ "$(wc -l <"$work/$run.out")" -eq 1 ] && grep -q "^wrote $work/$run-out.wav: " "$work/$run.out" ||
        fail "the $run render wrote more than its summary to standard output"
done
[ ! -s "$work/none.out" ] || fail "the failing render wrote to standard output"
echo "render-side-by-side: both renders complete, the failing one failed"
