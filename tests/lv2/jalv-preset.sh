#!/bin/sh
# jalv lists a preset kvlv2preset converted from a Halvora preset and
# applies it from its console, as a user picks it: the listing shows the
# label, and after "preset URI" every control port holds the preset's value.
#   jalv-preset.sh LV2_PATH_DIR KVRENDER KVLV2PRESET [LD_PRELOAD...]
set -u
lv2_path=$(cd "$1" && pwd) || exit 1  # lilv needs it absolute
kvrender=$2 kvlv2preset=$3
shift 3
preload="$*"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-jalv-preset.XXXXXX") || exit 1
server="kv-jalv-preset-$$"
jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

sox -n -r 48000 -c 2 -b 16 "$work/room.wav" synth 0.3 whitenoise fade q 0 0.3 0.3 gain -6 || exit 1
"$kvrender" --impulse "$work/room.wav" --dry -6 --wet -1.5 --width 30 --delay 12.3 --quality 4 --envelope on \
    --decay-limit 0.25 --low-freq 120 --low-gain -4.5 --high-freq 6000 --high-gain 3 --package on \
    --save-preset "$work/hall.kvp" > /dev/null || exit 1
mkdir "$work/lv2"
"$kvlv2preset" "$work/hall.kvp" "$work/lv2" --label "Big hall" > /dev/null || exit 1
uri="file://$work/lv2/hall.preset.lv2/hall.ttl"

jackd -n "$server" -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait -s "$server" -w -t 10 > /dev/null 2>&1; then
    echo "jackd did not start:"; cat "$work/jackd.log"; exit 1
fi
(sleep 2; echo presets; sleep 1; echo "preset $uri"; sleep 2; echo controls; sleep 1; echo quit) |
    env JACK_DEFAULT_SERVER="$server" LV2_PATH="$lv2_path:$work/lv2" LD_PRELOAD="$preload" \
        ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
        timeout 30 jalv -n HalvoraPreset -x urn:korventa:halvora:stereo > "$work/jalv.log" 2>&1
status=$?
fail=0
[ "$status" -eq 0 ] || { echo "jalv failed (exit $status)"; fail=1; }
grep -q "^> *$uri (Big hall)" "$work/jalv.log" || { echo "jalv does not list the preset"; fail=1; }
# The console's last "controls" listing, after the preset.
values=$(awk '/^> *dry_level = /{block=""} /= /{sub(/^> */, ""); block = block $1 " " $3 "\n"} END{printf "%s", block}' \
    "$work/jalv.log")
for want in "dry_level -6" "wet_level -1.5" "width 30" "delay 12.3" "quality 4" "envelope 1" "decay_limit 0.25" \
            "low_shelf 1" "low_shelf_freq 120" "low_shelf_gain -4.5" "high_shelf 1" "high_shelf_freq 6000" \
            "high_shelf_gain 3"; do
    symbol=${want% *} value=${want#* }
    got=$(echo "$values" | awk -v s="$symbol" '$1 == s {print $2 + 0}')
    [ "$got" = "$(awk -v v="$value" 'BEGIN{print v + 0}')" ] || { echo "$symbol: $got after the preset, not $value"; fail=1; }
done
[ "$fail" -eq 0 ] && echo "jalv lists \"Big hall\" and applies it: all 13 controls as converted"
[ "$fail" -eq 0 ] || { echo "jalv's output:"; cat "$work/jalv.log"; }
exit $fail
