#!/bin/sh
# The bundle's Turtle against the LV2 schemas (sord_validate), and the ports
# as lilv reads them (lv2info) against the interface the plug-in declares:
# index, symbol, minimum, maximum and default of every port of both variants.
#   validate-bundle.sh LV2_PATH_DIR
set -u
lv2_path=$(cd "$1" && pwd) || exit 1  # lilv needs it absolute
bundle="$lv2_path/korventa.lv2"
fail=0

out=$(sord_validate /usr/lib/lv2/*.lv2/*.ttl "$bundle"/*.ttl 2>&1)
echo "$out" | tail -n 1
echo "$out" | grep -q "^Found 0 errors" || { echo "$out" | grep -v "^Found" | head -n 40; fail=1; }

# symbol minimum maximum default, in port order after the audio ports
controls="dry_level -80 20 -80
wet_level -80 20 0
width 0 100 50
delay -500 500 0
quality 1 5 3
envelope 0 1 0
decay_limit 0.01 12 1.4
low_shelf 0 1 0
low_shelf_freq 20 15000 50
low_shelf_gain -15 15 0
high_shelf 0 1 0
high_shelf_freq 20 20000 5000
high_shelf_gain -15 15 0"

# lv2info's ports as "index symbol minimum maximum default" lines.
ports() {
    LV2_PATH="$lv2_path" lv2info "$1" 2>/dev/null | awk '
        /^\tPort [0-9]+:/ { if (sym != "") print idx, sym, min, max, def; idx = $2; sub(":", "", idx); sym = ""; min = max = def = "-" }
        /Symbol:/ { sym = $2 }
        /Minimum:/ { min = $2 + 0 }
        /Maximum:/ { max = $2 + 0 }
        /Default:/ { def = $2 + 0 }
        END { if (sym != "") print idx, sym, min, max, def }'
}

check() {
    uri=$1 audio=$2
    expected=$(
        i=0
        for s in $audio; do echo "$i $s - - -"; i=$((i + 1)); done
        echo "$controls" | while read -r sym min max def; do
            echo "$i $sym $(awk "BEGIN { print $min + 0, $max + 0, $def + 0 }")"; i=$((i + 1))
        done
        i=$((i + 13))
        echo "$i latency 0 2097152 -"
        echo "$((i + 1)) control - - -"
        echo "$((i + 2)) notify - - -"
    )
    got=$(ports "$uri")
    if [ "$got" != "$expected" ]; then
        echo "$uri: lv2info lists other ports"
        echo "$got" > "${TMPDIR:-/tmp}/kv-lv2info-got.$$"
        echo "$expected" | diff - "${TMPDIR:-/tmp}/kv-lv2info-got.$$"
        rm -f "${TMPDIR:-/tmp}/kv-lv2info-got.$$"
        fail=1
    else
        echo "$uri: $(echo "$got" | wc -l) ports as declared"
    fi
    LV2_PATH="$lv2_path" lv2info "$uri" 2>/dev/null | grep -q "Has latency:.*reported by port" ||
        { echo "$uri: no latency port"; fail=1; }
}
check urn:korventa:halvora:stereo "in_l in_r out_l out_r"
check urn:korventa:halvora:mono "in out"
exit $fail
