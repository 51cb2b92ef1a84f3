#!/bin/sh
# scripts/pages.sh [kvpages options]
#     Installs what is missing, builds korventa.dll and kvpages for Windows
#     (build/windows) and opens Halvora's property pages under Wine, on the
#     defaults or a preset (--load-preset), saving the settings on OK
#     (--save-preset), optionally while a file plays (--play FILE.wav).
# scripts/pages.sh --screenshots FOLDER [options]
#     Captures every page and the About box as PNG files, then closes; runs
#     under its own virtual display when there is no X display.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/windows-release.sh"

run() {
    start_wine
    in_wine "$build/tools/kvpages.exe" --dll "$build/module/korventa.dll" "$@"
}

if [ -z "$DISPLAY" ]; then
    case " $* " in
    *" --screenshots "*) ;;
    *) echo "pages: no X display; only --screenshots runs without one" >&2; exit 2 ;;
    esac
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build_release pages korventa kvpages kvexample
run "$@"
