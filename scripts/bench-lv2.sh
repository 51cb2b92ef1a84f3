#!/bin/sh
# The LV2 plug-in's real-time CPU against the engine's own: 60 s of stereo
# through Halvora in jalv on JACK's dummy driver at 64-frame periods
# (quality 5, a room of 0.3 s unless told), the CPU time of jalv's process
# over those 60 s, the same for jalv with a plug-in that does next to nothing
# (Ardour's a-delay at no delay: jalv's and JACK's own share), and
# engine_blocks_bench's CPU for the same signal length and periods in the
# plug-in's mode (low latency; block mode beside it). Halvora's share is
# the difference of the two jalv runs.
#   scripts/bench-lv2.sh [PERIOD [SECONDS [IMPULSE_SECONDS]]]
set -e
cd "$(dirname "$0")/.."
period=${1:-64}
seconds=${2:-60}
room=${3:-0.3}
scripts/setup.sh libbenchmark-dev libfftw3-dev
cmake -S . -B build/bench -G Ninja -DKV_BENCH=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/bench -j 4 --target korventa_lv2 engine_blocks_bench > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/kv-bench-lv2.XXXXXX")
server="kv-bench-lv2-$$"
jackd_pid=""
jalv_pid=""
# Under set -e a failed kill (a process already gone) would end the clean-up.
cleanup() {
    [ -z "$jalv_pid" ] || kill "$jalv_pid" 2>/dev/null || true
    [ -z "$jackd_pid" ] || { kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null; } || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir "$work/state"
sox -n -r 48000 -c 2 -b 16 "$work/state/room.wav" synth "$room" whitenoise fade q 0 "$room" "$room" gain -6
cat > "$work/state/state.ttl" <<TTL
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
<> a pset:Preset ;
    lv2:appliesTo <urn:korventa:halvora:stereo> ;
    lv2:port [ lv2:symbol "quality" ; pset:value 5.0 ] ;
    state:state [ <urn:korventa:halvora#impulse> <room.wav> ] .
TTL

build/bench/bench/engine_blocks_bench "$work/state/room.wav" 5 "$period" "$seconds" block
build/bench/bench/engine_blocks_bench "$work/state/room.wav" 5 "$period" "$seconds" low | tee "$work/engine.log"
engine_cpu=$(sed -n 's/.*: \([0-9.]*\) s CPU.*/\1/p' "$work/engine.log")

jackd -R -n "$server" -d dummy -r 48000 -p "$period" > "$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -s "$server" -w -t 10 > /dev/null 2>&1 || { echo "jackd did not start:"; cat "$work/jackd.log"; exit 1; }
# utime + stime of a process, in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# jalv_cpu NAME LABEL ARGS...: jalv's CPU over the run, in per cent of the run.
jalv_cpu() {
    name=$1 label=$2
    shift 2
    rm -f "$work/commands"
    mkfifo "$work/commands"
    JACK_DEFAULT_SERVER="$server" LV2_PATH="$PWD/build/bench/lv2-path:/usr/lib/lv2" \
        jalv -n "$name" -x "$@" < "$work/commands" > "$work/jalv.log" 2>&1 &
    jalv_pid=$!
    exec 3> "$work/commands"
    sleep 2  # loaded, the impulse prepared, running
    if [ ! -e "/proc/$jalv_pid/stat" ]; then
        echo "jalv with $label did not run:"; cat "$work/jalv.log"; return 1
    fi
    before=$(ticks "$jalv_pid")
    sleep "$seconds"
    after=$(ticks "$jalv_pid")
    echo quit >&3
    exec 3>&-
    wait "$jalv_pid" || true
    jalv_pid=""
    awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v p="$period" -v l="$label" \
        'BEGIN { printf "jalv with %s, periods of %d frames: %.3f s CPU per %.0f s (%.2f %%)\n", l, p, t / hz, s, 100 * t / hz / s }'
    awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.3f\n", t / hz }' > "$work/$name.cpu"
}
jalv_cpu Halvora "Halvora, quality 5" -l "$work/state" urn:korventa:halvora:stereo
echo "xruns of the plug-in: $(grep -c 'client = Halvora was not finished' "$work/jackd.log")"
jalv_cpu Reference "a-delay at no delay (the host's own share)" -c delay=0 urn:ardour:a-delay
echo "xruns of the do-nothing plug-in: $(grep -c 'client = Reference was not finished' "$work/jackd.log")," \
     "of the dummy driver's timer over both runs: $(grep -c 'Process XRun' "$work/jackd.log")"
awk -v h="$(cat "$work/Halvora.cpu")" -v r="$(cat "$work/Reference.cpu")" -v e="$engine_cpu" \
    'BEGIN { printf "Halvora'"'"'s share: %.3f s; jalv with Halvora / engine %.1fx, Halvora'"'"'s share / engine %.2fx\n", h - r, h / e, (h - r) / e }'
