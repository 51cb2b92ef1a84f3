#!/bin/sh
# scripts/render.sh
#     Installs what is missing, builds korventa.dll and the render tools for
#     Windows (build/windows), generates the bundled example and renders it
#     through korventa.dll in Wine's filter graph manager.
# scripts/render.sh [options] --impulse IMPULSE INPUT.wav OUTPUT.wav
#     Renders one's own file the same way; the options are kvgraphrender's
#     (scripts/render.sh --help lists them). Paths are taken as given, relative
#     to the current folder; "-" reads or writes a WAVE stream on a pipe.
# Progress and messages go to standard error, never to standard output. Renders
# may run side by side: each keeps the shared Wine server until it is done.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-release.sh"

build_release render korventa kvgraphrender kvexample
start_wine

# The tool's own status, unless Wine ended under it: a program whose server
# went away may leave with status 0, and only a render that says what it
# wrote (or another complete answer) has finished.
render() {
    answer=$(mktemp "${TMPDIR:-/tmp}/render.XXXXXX")
    code=0
    KV_RENDER_DONE="$answer" with_wine "$build/tools/kvgraphrender.exe" --dll "$build/module/korventa.dll" "$@" \
        || code=$?
    if [ $code -eq 0 ] && [ ! -s "$answer" ]; then
        echo "render: kvgraphrender ended without finishing (Wine was stopped?)" >&2
        code=1
    fi
    rm -f "$answer"
    return $code
}

if [ $# -gt 0 ]; then
    status=0
    render "$@" || status=$?
    exit $status
fi

example="$build/example"
mkdir -p "$example"
in_wine "$build/tools/kvexample.exe" "$example"
status=0
render --impulse "$example/synthetic-hall.wav" --dry 0 --wet -6 --quality 5 \
    "$example/pluck-melody.wav" "$example/pluck-melody-hall.wav" || status=$?
[ $status -eq 0 ] || exit $status
cat >&2 <<EOF

The example is in $example:
  pluck-melody.wav       the dry signal, a plucked-string melody (44.1 kHz stereo)
  synthetic-hall.wav     the impulse, a synthetic 2-second concert hall
  pluck-melody-hall.wav  the melody played in the hall: rendered by korventa.dll
                         in Wine's filter graph (dry 0 dB, wet -6 dB, quality 5)
Render your own file with
  scripts/render.sh [options] --impulse IMPULSE INPUT.wav OUTPUT.wav
EOF
