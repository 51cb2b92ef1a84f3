#!/bin/sh
# bench-peers.sh NATIVE DATA RUNS, called by bench-render.sh: the native
# kvrender at quality 5 beside the convolution renderers a user may have, on
# DATA/infloat-60.wav (60 s, float, stereo) with the 2-second stereo hall, in
# turns (one run of each per round, RUNS rounds) so that they share the load;
# then the engine beside the FFTW reference of its algorithm.
#   afir        ffmpeg's afir filter, one thread, float output
#   fconvolver  zita-convolver (jconvolver's file tool), partitions from 8192
#   brutefir    file input and output, raw float, partitions of 8192
#   kvrender-low, kvrender-zero   kvrender --latency low / zero
#   afir-64, fconvolver-64        the same peers with partitions from 64 frames
# brutefir's filter processes are not its children to wait for: its CPU time
# is not counted and shows as "-".
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
native=$1
data=$2
runs=$3
work="$data/peers"
mkdir -p "$work"
in="$data/infloat-60.wav"
ir="$data/synthetic-hall.wav"
irFrames=$(soxi -s "$ir")

cat >"$work/fconvolver.conf" <<END
/convolver/new 2 2 8192 $irFrames
/impulse/read 1 1 1 0 0 0 1 $ir
/impulse/read 2 2 1 0 0 0 2 $ir
END
sox "$in" -t f32 "$work/in.raw"
sox "$ir" -e floating-point -b 32 -t f32 "$work/ir-l.raw" remix 1
sox "$ir" -e floating-point -b 32 -t f32 "$work/ir-r.raw" remix 2
partitions=$(( (irFrames + 8191) / 8192 ))
cat >"$work/brutefir.conf" <<END
float_bits: 32;
sampling_rate: 44100;
filter_length: 8192,$partitions;
overflow_warnings: false;
show_progress: false;
max_dither_table_size: 0;
allow_poll_mode: false;
lock_memory: false;
monitor_rate: false;
powersave: false;
benchmark: false;
sdf_length: -1;
modules_path: "/usr/lib/brutefir";
convolver_config: "$work/brutefir-wisdom";
coeff "l" { filename: "$work/ir-l.raw"; format: "FLOAT_LE"; };
coeff "r" { filename: "$work/ir-r.raw"; format: "FLOAT_LE"; };
input "il", "ir" { device: "file" { path: "$work/in.raw"; }; sample: "FLOAT_LE"; channels: 2; };
output "ol", "or" { device: "file" { path: "$work/brutefir.raw"; }; sample: "FLOAT_LE"; channels: 2; dither: false; };
filter "fl" { from_inputs: "il"; to_outputs: "ol"; coeff: "l"; };
filter "fr" { from_inputs: "ir"; to_outputs: "or"; coeff: "r"; };
END

# One script per tool, so that timed-run.py runs it.
cat >"$work/run-kvrender" <<END
"$native/tools/kvrender" --impulse "$ir" --quality 5 "$in" "$work/kvrender.wav"
END
cat >"$work/run-afir" <<END
ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -filter_threads 1 -i "$in" -i "$ir" \
    -filter_complex "[0:a][1:a]afir" -c:a pcm_f32le -y "$work/afir.wav"
END
cat >"$work/run-fconvolver" <<END
fconvolver "$work/fconvolver.conf" "$in" "$work/fconvolver.wav"
END
# The low-latency ones: the engine's two modes, afir and zita-convolver with
# partitions from 64 frames.
for mode in low zero; do
    cat >"$work/run-kvrender-$mode" <<END
"$native/tools/kvrender" --impulse "$ir" --quality 5 --latency $mode "$in" "$work/kvrender-$mode.wav"
END
done
cat >"$work/run-afir-64" <<END
ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -filter_threads 1 -i "$in" -i "$ir" \
    -filter_complex "[0:a][1:a]afir=minp=64" -c:a pcm_f32le -y "$work/afir-64.wav"
END
sed 's|^/convolver/new 2 2 8192|/convolver/new 2 2 64|' "$work/fconvolver.conf" >"$work/fconvolver-64.conf"
cat >"$work/run-fconvolver-64" <<END
fconvolver "$work/fconvolver-64.conf" "$in" "$work/fconvolver-64.wav"
END
cat >"$work/run-brutefir" <<END
/usr/lib/brutefir/brutefir.real -nodefault -quiet "$work/brutefir.conf"
END
tools="kvrender afir fconvolver brutefir kvrender-low kvrender-zero afir-64 fconvolver-64"

# The first brutefir run plans its transforms and stores them.
sh "$work/run-brutefir" >/dev/null 2>&1 || true

# Each line of $work/times: tool wall cpu.
: >"$work/times"
i=0
while [ $i -lt "$runs" ]; do
    for t in $tools; do
        if "$root/scripts/timed-run.py" "$work/time" sh "$work/run-$t" </dev/null >/dev/null 2>&1; then
            echo "$t $(cat "$work/time")" >>"$work/times"
        fi
    done
    i=$((i + 1))
done

echo "Peers, quality 5, 60 s float stereo, 2 s stereo impulse; best of $runs paired rounds"
echo "load average before the engine benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v tools="$tools" '
    { if (!($1 in wall) || $2 < wall[$1]) wall[$1] = $2; if (!($1 in cpu) || $3 < cpu[$1]) cpu[$1] = $3 }
    END {
        printf "%-14s %8s %8s %13s %13s %14s\n", "tool", "wall s", "cpu s", "kv/tool wall", "kv/tool cpu",
               "kvlow/tool cpu"
        n = split(tools, list, " ")
        for (i = 1; i <= n; ++i) {
            t = list[i]
            if (!(t in wall)) { printf "%-14s failed\n", t; continue }
            c = t == "brutefir" ? "-" : sprintf("%.3f", cpu[t])
            rc = t == "brutefir" || cpu[t] == 0 ? "-" : sprintf("%.2f", cpu["kvrender"] / cpu[t])
            rl = t == "brutefir" || cpu[t] == 0 ? "-" : sprintf("%.2f", cpu["kvrender-low"] / cpu[t])
            printf "%-14s %8.3f %8s %13.2f %13s %14s\n", t, wall[t], c, wall["kvrender"] / wall[t], rc, rl
        }
    }' "$work/times"

# Real-time factors of the engine at quality 5 and of the FFTW reference,
# dry off, in one run of the benchmark: the medians of 7 repetitions each.
"$native/bench/engine_bench" --benchmark_filter='^(FftwReferenceRealTime/dry:0|EngineRealTime<float>/quality:5/dry:0/process_time)$' \
    --benchmark_repetitions=7 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
rtf = {b["run_name"]: b["rtf"] for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"}
engine = rtf["EngineRealTime<float>/quality:5/dry:0/process_time"]
fftw = rtf["FftwReferenceRealTime/dry:0"]
print("engine at quality 5: %.0fx real time; FFTW reference: %.0fx; engine time / reference time %.2f"
      % (engine, fftw, fftw / engine))'

# Every latency mode beside zita-convolver and afir at partitions from 64
# frames in paired rounds, true stereo, and the longest call against the
# median one (bench/LatencyBench.cpp).
"$native/bench/latency_bench"
