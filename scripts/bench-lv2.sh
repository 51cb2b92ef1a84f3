#!/bin/sh
# The LV2 plug-in's real-time CPU against the engine's own, both in the same
# mode: stereo at 48 kHz, a stereo room of decaying noise (0.3 s unless
# told), quality 5, the low-latency mode the plug-in runs, the default
# levels (wet only at 0 dB, width 50, no shelves), periods of 64 frames
# unless told, over 60 s unless told.
#
# The engine (engine_blocks_bench): called as fast as it goes, the figure of
# its work alone; then paced, one call per period of real time on a FIFO
# thread as a host's audio thread, minus the same pacing without the engine
# (the cost of the waits alone): its cost in real time, where the caches
# cool between periods and the background thread sleeps between blocks.
# The plug-in: jalv on JACK's dummy driver with Halvora, minus jalv with a
# plug-in that does next to nothing (Ardour's a-delay switched off by its
# enable port: the process thread's wake-ups and jalv's and JACK's own work
# each period). Both subtractions take away a thread woken each period with
# nothing to do, so the two shares compare like with like. a-delay is mono,
# and JACK's and jalv's work for Halvora's second pair of ports counts as
# Halvora's: the share is, if anything, too large. (Ardour's stereo a-comp
# and a-exp, switched off, cost jalv more than a-delay does, and have a
# side-chain input beside their pair.) CPU is each thread's run
# time from /proc (nanoseconds), split into jalv's real-time threads (the
# process thread at JACK's priority, the engine's background thread one
# below) and the others. Late cycles are counted for each jalv run: those
# JACK lays on the client, and the dummy driver's own.
#
# The load of a shared machine drifts: each pair (paced and idle, Halvora
# and a-delay) is measured in three alternating rounds of a third of the
# time, so that a busy minute weighs on both sides alike.
#
# Everything measured runs on cores 13-14 (KV_BENCH_CORES), the builds on
# 0-9 (KV_BUILD_CORES): other runs share the machine.
#   scripts/bench-lv2.sh [PERIOD [SECONDS [IMPULSE_SECONDS]]]
set -e
cd "$(dirname "$0")/.."
period=${1:-64}
seconds=${2:-60}
room=${3:-0.3}
cores=${KV_BENCH_CORES:-13-14}
build_cores=${KV_BUILD_CORES:-0-9}
scripts/setup.sh libbenchmark-dev libfftw3-dev
nice -n 10 taskset -c "$build_cores" cmake -S . -B build/bench -G Ninja -DKV_BENCH=ON -DCMAKE_BUILD_TYPE=Release \
    > /dev/null
nice -n 10 taskset -c "$build_cores" cmake --build build/bench -j 4 --target korventa_lv2 engine_blocks_bench \
    > /dev/null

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

rounds=3
round=$(awk -v s="$seconds" -v r="$rounds" 'BEGIN { print s / r }')
# engine MODE PACING SECONDS: its line into engine.log, "CPU calling background" out.
engine() {
    taskset -c "$cores" build/bench/bench/engine_blocks_bench "$work/state/room.wav" 5 "$period" "$3" "$1" "$2" |
        tee -a "$work/engine.log" |
        sed -n 's/.*: \([0-9.]*\) s CPU.*calling thread \([0-9.]*\) s, background \([0-9.]*\) s.*/\1 \2 \3/p'
}
engine block fast "$seconds" > /dev/null
fast=$(engine low fast "$seconds" | cut -d' ' -f1)
for r in $(seq "$rounds"); do
    engine low paced "$round" >> "$work/paced"
    engine low idle "$round" >> "$work/idle"
done
cat "$work/engine.log"
# The sums of the rounds: CPU, calling thread, background.
sum() { awk '{ a += $1; b += $2; c += $3 } END { printf "%.3f %.3f %.3f\n", a, b, c }' "$1"; }
paced=$(sum "$work/paced")
idle=$(sum "$work/idle")
echo "engine paced over $seconds s: CPU, calling thread, background: $paced; idle: $idle"
paced=${paced%% *}
idle=${idle%% *}

taskset -c "$cores" jackd -R -n "$server" -d dummy -r 48000 -p "$period" > "$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -s "$server" -w -t 10 > /dev/null 2>&1 || { echo "jackd did not start:"; cat "$work/jackd.log"; exit 1; }

# One line per thread of a process: id, scheduling policy (0 ordinary, 1
# FIFO, 2 round robin), real-time priority, nanoseconds run. The fields of
# stat are counted after the name, which may hold spaces.
threads() {
    for t in /proc/"$1"/task/*; do
        line=$(sed 's/.*) //' "$t/stat" 2>/dev/null) || continue
        run=$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null) || continue
        echo "${t##*/} $(echo "$line" | awk '{ print $39, $38 }') $run"
    done | sort
}
late() { grep -c "$1" "$work/jackd.log" || true; }
# jalv_round NAME ARGS...: one round of jalv; its threads' run times over
# the round ("policy priority seconds") and its late cycles are added to
# NAME's files.
jalv_round() {
    name=$1
    shift
    rm -f "$work/commands"
    mkfifo "$work/commands"
    JACK_DEFAULT_SERVER="$server" LV2_PATH="$PWD/build/bench/lv2-path:/usr/lib/lv2" \
        taskset -c "$cores" jalv -n "$name" -x "$@" < "$work/commands" > "$work/jalv.log" 2>&1 &
    jalv_pid=$!
    exec 3> "$work/commands"
    sleep 2  # loaded, the impulse prepared, running
    if [ ! -e "/proc/$jalv_pid/stat" ]; then
        echo "jalv with $name did not run:"; cat "$work/jalv.log"; return 1
    fi
    client_before=$(late "client = $name was not finished")
    driver_before=$(late "Process XRun")
    threads "$jalv_pid" > "$work/before"
    sleep "$round"
    threads "$jalv_pid" > "$work/after"
    echo "$(($(late "client = $name was not finished") - client_before))" \
        "$(($(late "Process XRun") - driver_before))" >> "$work/$name.late"
    echo quit >&3
    exec 3>&-
    wait "$jalv_pid" || true
    jalv_pid=""
    join "$work/before" "$work/after" | awk '{ print $2, $3, ($7 - $4) / 1e9 }' >> "$work/$name.threads"
}
# jalv_report NAME LABEL: NAME's CPU by thread and its late cycles; its CPU into NAME.cpu.
jalv_report() {
    awk -v s="$seconds" -v l="$2" -v p="$period" -v n="$1" -v out="$work/$1.cpu" -v late="$work/$1.late" '
        { total += $3; if ($1 == 1 || $1 == 2) rt[$2] += $3; else other += $3 }
        END {
            while ((getline line < late) > 0) { split(line, f, " "); client += f[1]; driver += f[2] }
            printf "jalv with %s: %.3f s CPU per %.0f s (%.2f %%):", l, total, s, 100 * total / s
            for (q in rt) printf " real-time priority %d %.3f s,", q, rt[q]
            printf " other threads %.3f s\n", other
            printf "  late cycles of %s at %d frames: %d; of the dummy driver: %d\n", n, p, client, driver
            printf "%.6f\n", total > out }' "$work/$1.threads"
}
echo "== jalv on JACK's dummy driver, periods of $period frames, $seconds s"
for r in $(seq "$rounds"); do
    jalv_round Halvora -l "$work/state" urn:korventa:halvora:stereo
    jalv_round Reference -c enable=0 urn:ardour:a-delay
done
jalv_report Halvora "Halvora, quality 5"
jalv_report Reference "a-delay switched off (the host's own share)"
awk -v h="$(cat "$work/Halvora.cpu")" -v r="$(cat "$work/Reference.cpu")" -v f="$fast" -v p="$paced" -v i="$idle" \
    -v s="$seconds" 'BEGIN {
        e = p - i
        printf "== per %.0f s: the engine as fast as it goes %.3f s, in real time (paced %.3f - idle %.3f) %.3f s\n", s, f, p, i, e
        printf "   Halvora in jalv (%.3f - a-delay %.3f) %.3f s\n", h, r, h - r
        printf "   Halvora / the engine in real time %.2fx; Halvora / the engine as fast as it goes %.2fx\n", (h - r) / e, (h - r) / f }'
