# Sourced by everything that runs the build's Windows programs (the tests
# through wine-run.sh, the render and page scripts): the Wine environment of
# the build tree's private prefix. The caller sets prefix first.
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winealsa.drv=d;winepulse.drv=d;mscoree=d;mshtml=d"
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
