#!/bin/sh
# make-codec-fixtures.sh DIR
# Synthesises a 16-bit PCM signal (mono and stereo) and encodes it with sox as
# IMA ADPCM, MS ADPCM, G.711 mu-law and A-law WAVE files, for the codec tests.
set -e
dir=$1
mkdir -p "$dir"
sox -n -r 11025 -c 1 -b 16 "$dir/mono.wav" synth 0.6 sine 200-2500 vol 0.5
sox -n -r 22050 -c 2 -b 16 "$dir/stereo.wav" synth 0.4 sine 300 sine 1200 vol 0.4
for layout in mono stereo; do
    for encoding in ima-adpcm ms-adpcm u-law a-law; do
        sox "$dir/$layout.wav" -e "$encoding" "$dir/$layout-$encoding.wav"
    done
done
