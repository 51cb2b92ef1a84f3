#!/bin/sh
# Builds the LV2 bundle korventa.lv2 (native, optimised, in build/lv2-release)
# and installs it into the user's LV2 folder, where hosts find it; each
# Halvora preset named is converted into an LV2 preset bundle beside it:
#   scripts/install-lv2.sh [FOLDER] [--preset FILE.kvp]...   FOLDER defaults to ~/.lv2
set -e
here=$(pwd)
dest= presets= expect=
for arg in "$@"; do
    if [ -n "$expect" ]; then
        expect= presets=yes
        continue
    fi
    case $arg in
    --preset) expect=yes ;;
    *)
        [ -z "$dest" ] || { echo "install-lv2: one folder only" >&2; exit 2; }
        dest=$arg ;;
    esac
done
[ -z "$expect" ] || { echo "install-lv2: --preset needs a file" >&2; exit 2; }
dest=${dest:-$HOME/.lv2}
cd "$(dirname "$0")/.."
if [ ! -f /usr/include/lv2/core/lv2.h ]; then
    echo "install-lv2: the LV2 headers are missing (Debian: apt-get install lv2-dev)" >&2
    exit 1
fi
build=build/lv2-release
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
targets=korventa_lv2
[ -z "$presets" ] || targets="$targets kvlv2preset"
cmake --build "$build" --target $targets
bundle="$dest/korventa.lv2"
if [ -L "$bundle" ] || { [ -e "$bundle" ] && [ ! -d "$bundle" ]; }; then
    echo "install-lv2: $bundle is not a bundle folder; left alone" >&2
    exit 1
fi
mkdir -p "$dest"
# The new bundle is made beside the old one and swapped in, so that a host
# scanning meanwhile sees one whole bundle or the other.
new=$(mktemp -d "$dest/.korventa.lv2.new.XXXXXX")
trap 'rm -rf "$new"' EXIT
cp "$build/lv2-path/korventa.lv2/"* "$new/"
chmod 755 "$new"
if [ -d "$bundle" ]; then
    old=$(mktemp -d "$dest/.korventa.lv2.old.XXXXXX")
    mv "$bundle" "$old/"
    mv "$new" "$bundle"
    rm -rf "$old"
else
    mv "$new" "$bundle"
fi
echo "installed $bundle"
# An existing preset bundle of the same name is kept: kvlv2preset says so.
expect=
for arg in "$@"; do
    if [ -n "$expect" ]; then
        expect=
        case $arg in /*) ;; *) arg="$here/$arg" ;; esac
        "$build/tools/kvlv2preset" "$arg" "$dest"
    elif [ "$arg" = --preset ]; then
        expect=yes
    fi
done
