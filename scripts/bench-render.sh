#!/bin/sh
# Times the render tools on a 60-second stereo file (the bundled melody,
# repeated) with the bundled 2-second hall, at qualities 3 and 5, for 16-bit
# and float input:
#   native   kvrender, the engine alone, native Release build (build/render-bench)
#   engine   kvrender.exe, the engine alone, Windows build under Wine
#   graph    kvgraphrender.exe: korventa.dll in Wine's filter graph (build/windows)
# Each figure is the best of RUNS wall-clock runs (default 5) of the whole
# program. Starting Wine, the filter graph manager and the DLL costs the same
# for any file, so the same renders of a 600-second file give the streaming
# cost alone: (t600 - t60) / 9 per 60 seconds of audio. Outputs of the native
# and the graph tool are compared byte for byte.
#
# Before that, the peers: the native kvrender at quality 5 beside ffmpeg's
# afir filter (one thread), zita-convolver's fconvolver and brutefir on the
# same float file and impulse, run in turns so that they share the machine's
# load, best of RUNS wall and CPU times (user + system) each; and the engine
# beside the FFTW reference of its algorithm (engine_bench, real-time
# factors); the low- and zero-latency modes beside afir and fconvolver at
# partitions from 64 frames, and latency_bench (every mode, zita-convolver,
# afir, the longest call against the median). With --peers only that part runs.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
native="$root/build/render-bench"
. "$root/scripts/windows-release.sh"
windows=$build
data="$native/data"

peersOnly=false
[ "$1" = --peers ] && peersOnly=true

# The peers: ffmpeg (afir), brutefir, jconvolver (fconvolver), and the
# zita-convolver library latency_bench links.
"$root/scripts/setup.sh" ffmpeg brutefir jconvolver libzita-convolver-dev
log="$native/build.log"
mkdir -p "$native"
if ! { cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_BENCH=ON &&
       cmake --build "$native" --target kvrender kvexample engine_bench latency_bench; } >"$log" 2>&1; then
    cat "$log"
    echo "bench-render: the build failed" >&2
    exit 1
fi
$peersOnly || build_release bench-render korventa kvgraphrender kvrender kvexample

mkdir -p "$data"
"$native/tools/kvexample" "$data"
sox "$data/pluck-melody.wav" "$data/in16-60.wav" repeat 6 trim 0 60
sox "$data/in16-60.wav" "$data/in16-600.wav" repeat 9
for length in 60 600; do
    sox "$data/in16-$length.wav" -e floating-point -b 32 "$data/infloat-$length.wav"
done

"$root/scripts/bench-peers.sh" "$native" "$data" "$runs"
$peersOnly && exit 0

start_wine

# best RUNS COMMAND...: the shortest wall time of the command, in seconds.
best() {
    shortest=""
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" </dev/null >/dev/null 2>&1 || true
        end=$(date +%s%N)
        t=$((end - start))
        if [ -z "$shortest" ] || [ $t -lt "$shortest" ]; then shortest=$t; fi
        i=$((i + 1))
    done
    echo "$shortest" | awk '{ printf "%.3f", $1 / 1e9 }'
}

ratio() { echo "$1 $2" | awk '{ printf "%.2f", $1 / $2 }'; }
slope() { echo "$1 $2" | awk '{ printf "%.3f", ($2 - $1) / 9 }'; }

# measure QUALITY INPUT: n, e and g, the times of the three tools.
measure() {
    set -- --impulse "$data/synthetic-hall.wav" --quality "$1" "$2"
    n=$(best "$native/tools/kvrender" "$@" "$data/native.wav")
    e=$(best in_wine "$windows/tools/kvrender.exe" "$@" "$data/engine.wav")
    g=$(best in_wine "$windows/tools/kvgraphrender.exe" --dll "$windows/module/korventa.dll" "$@" "$data/graph.wav")
}

echo "Wine process start (kvexample.exe, no work): $(best in_wine "$windows/tools/kvexample.exe") s"
echo
echo "                 whole run, 60 s file (s)           streaming per 60 s of audio (s)"
printf '%-7s %-6s %7s %7s %7s %6s    %7s %7s %7s %6s  %s\n' quality input native engine graph ratio \
    native engine graph ratio outputs
for q in 3 5; do
    for kind in 16 float; do
        measure $q "$data/in$kind-60.wav"
        n60=$n e60=$e g60=$g
        measure $q "$data/in$kind-600.wav"
        same=$(cmp -s "$data/native.wav" "$data/graph.wav" && echo identical || echo differ)
        sn=$(slope "$n60" "$n") se=$(slope "$e60" "$e") sg=$(slope "$g60" "$g")
        printf '%-7s %-6s %7s %7s %7s %6s    %7s %7s %7s %6s  %s\n' $q $kind $n60 $e60 $g60 "$(ratio $g60 $n60)" \
            $sn $se $sg "$(ratio $sg $sn)" $same
    done
done
echo "(ratio: graph / native; outputs: the 600-second renders of the two)"
