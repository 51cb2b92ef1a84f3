#!/bin/sh
# Installs the Debian packages the builds and tests need, and those given as
# arguments (a benchmark's own); quiet and quick when all are present.
set -e
PACKAGES="cmake ninja-build g++ clang-format g++-mingw-w64-x86-64 wine64 xvfb xauth googletest libgtest-dev libbenchmark-dev libfftw3-dev pkg-config sox gstreamer1.0-plugins-base gstreamer1.0-plugins-good lv2-dev liblilv-dev lilv-utils sordi jalv jackd2 ardour python3 $*"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "setup: installing$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
