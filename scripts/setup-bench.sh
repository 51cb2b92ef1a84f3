#!/bin/sh
# Installs what the render benchmark's peers need (ffmpeg's afir, brutefir,
# zita-convolver's fconvolver) on top of scripts/setup.sh; the tests need none
# of them.
set -e
"$(dirname "$0")/setup.sh"
PACKAGES="ffmpeg brutefir jconvolver time"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "setup-bench: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
