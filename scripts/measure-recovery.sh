#!/bin/sh
# Measures how well the recovery gives back a room's impulse: a synthetic room
# (0.8 s RT60, early reflections) hears the 10 s test tone at 48 kHz,
# `kvrender --recover` recovers the impulse from the recording, and `kvroom`
# prints the error over the impulse's first 0.5 s inside 40 Hz..0.42 of the
# rate after the best alignment and gain, in total and per octave. Cases:
# clean; -60 dBFS noise with the recorder's clock 30 ppm fast; each again
# with --remove-low-freqs. Targets: clean at most -60 dB, noise and clock at
# most -40 dB, --remove-low-freqs no worse above 60 Hz. Then the decay times
# kvrender prints, and how far they lie from those of the room's own impulse.
#   scripts/measure-recovery.sh [--keep DIR]
set -e
cd "$(dirname "$0")/.."
build=build/measure
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 4 --target kvrender kvroom >/dev/null
kvrender=$build/tools/kvrender
kvroom=$build/tools/kvroom

if [ "$1" = "--keep" ] && [ -n "$2" ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

"$kvrender" --test-tone "$work/tone.wav" --rate 48000 --length 10 >/dev/null
status=0
for scene in "clean" "noise-clock --noise-dbfs -60 --clock-ppm 30"; do
    name=${scene%% *}
    options=${scene#"$name"}
    # shellcheck disable=SC2086 # the options are words
    "$kvroom" record "$work/tone.wav" "$work/$name.wav" $options
    for low in "" "--remove-low-freqs"; do
        out="$work/$name${low:+-lowcut}-impulse.wav"
        # shellcheck disable=SC2086
        "$kvrender" --recover "$work/$name.wav" --test-tone-file "$work/tone.wav" --mode auto $low "$out" \
            >"$out.txt" 2>"$out.err" || { cat "$out.err" >&2; status=1; continue; }
        for band in "" "--low-hz 60"; do
            # shellcheck disable=SC2086
            "$kvroom" compare "$out" $band >"$out.cmp"
            printf '%-12s %-19s %-12s %s\n' "$name" "${low:-plain}" "${band:-40 Hz..}" "$(head -n 1 "$out.cmp")"
        done
        sed 's/^/    /' "$out.txt"
        sed -n '2p' "$out.cmp" | sed 's/^/    /'
    done
done
exit $status
