#!/bin/sh
# Fails, naming the files, when clang-format would change any C++ source of
# the tree (the style is .clang-format's). With --fix, formats them instead.
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
if [ "$1" = "--fix" ]; then
    exec clang-format -i $files
fi
bad=""
for f in $files; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
[ -z "$bad" ] && exit 0
echo "check-format: not formatted (scripts/check-format.sh --fix formats them):$bad" >&2
exit 1
