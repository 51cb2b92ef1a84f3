#!/bin/sh
# jalv runs Halvora in real time on JACK's dummy driver, the impulse and
# quality 5 given by a saved state (jalv's console cannot send a path to a
# patch parameter), and reports what JACK saw: the plug-in's xruns.
#   jalv-dummy.sh LV2_PATH_DIR PERIOD SECONDS IMPULSE_SECONDS [LD_PRELOAD...]
# Fails when jalv does not start or stop cleanly or when the latency it
# reports is not the plug-in's; late cycles are reported.
set -u
lv2_path=$(cd "$1" && pwd) || exit 1  # lilv needs it absolute
period=$2 seconds=$3 room=$4
shift 4
preload="$*"
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-jalv.XXXXXX") || exit 1
server="kv-jalv-$$"
jackd_pid=""
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

# A stereo room at 48 kHz; the plug-in reports its 64 frames.
mkdir "$work/state"
sox -n -r 48000 -c 2 -b 16 "$work/state/room.wav" synth "$room" whitenoise fade q 0 "$room" "$room" gain -6 || exit 1
cat > "$work/state/manifest.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <urn:korventa:halvora:stereo> ; rdfs:seeAlso <state.ttl> .
TTL
cat > "$work/state/state.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ;
    lv2:appliesTo <urn:korventa:halvora:stereo> ;
    lv2:port [ lv2:symbol "quality" ; pset:value 5.0 ] , [ lv2:symbol "dry_level" ; pset:value -6.0 ] ;
    state:state [ <urn:korventa:halvora#impulse> <room.wav> ] .
TTL

# Realtime when the system allows it, as a user's JACK runs.
rt=-R
jackd $rt -n "$server" -d dummy -r 48000 -p "$period" > "$work/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait -s "$server" -w -t 10 > /dev/null 2>&1; then
    echo "jackd did not start:"; cat "$work/jackd.log"; exit 1
fi

# The console reads commands from stdin: print the outputs at the end, then quit.
(sleep "$seconds"; echo monitors; sleep 1; echo quit) |
    env JACK_DEFAULT_SERVER="$server" LV2_PATH="$lv2_path" LD_PRELOAD="$preload" \
        ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 \
        timeout $((seconds + 30)) jalv -n Halvora -x -l "$work/state" urn:korventa:halvora:stereo > "$work/jalv.log" 2>&1
status=$?
late=$(grep -c "client = Halvora was not finished" "$work/jackd.log")
latency=$(grep -a -o "latency = [0-9]*" "$work/jalv.log" | tail -n 1)
echo "jalv, $seconds s at $period frames, a $room s room: exit $status, $latency, xruns of the plug-in $late," \
     "of the dummy driver's timer $(grep -c 'Process XRun' "$work/jackd.log")"
fail=0
[ "$status" -eq 0 ] || { echo "jalv failed:"; cat "$work/jalv.log"; fail=1; }
[ "$latency" = "latency = 64" ] || { echo "not the plug-in's latency"; fail=1; }
# Late cycles are a figure of the machine's load, not a verdict: the real-time
# cost is the CPU benchmark's (scripts/bench-lv2.sh).
[ "$late" -eq 0 ] || grep "not finished" "$work/jackd.log" | head -n 3
exit $fail
