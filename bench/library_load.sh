#!/usr/bin/env bash
# Benchmark: what loading the program's libraries costs a start, before main() runs.
# Builds three empty programs (main returns 0) and times their runs, alternated:
#   qt-gui       linked with Qt Gui alone, as bench/pdf_floor is;
#   qt-widgets   Qt Gui and Qt Widgets;
#   qingjian     the libraries bin/qingjian names, in its order, found where it finds them.
# The difference between the first and the last is what the libraries cost each run of
# the program, the print command's included.
# Usage: [RUNS=N] bench/library_load.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe="$build/bin/qingjian"
[ -x "$exe" ] || { echo "build first: cmake --build $build --target qingjian" >&2; exit 1; }
command -v perf >/dev/null || { echo "needs perf: apt-get install linux-perf" >&2; exit 1; }
runs=${RUNS:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int main(void) { return 0; }' > "$work/empty.c"
libdir=$(cd "$build/bin" && readelf -d qingjian | sed -n 's/.*RUNPATH.*\[\$ORIGIN\/\([^:]*\).*/\1/p')
needed=$(readelf -d "$exe" | sed -n 's/.*NEEDED.*\[\(.*\)\]/-l:\1/p')
cc "$work/empty.c" -o "$work/qt-gui" -Wl,--no-as-needed -l:libQt6Gui.so.6
cc "$work/empty.c" -o "$work/qt-widgets" -Wl,--no-as-needed -l:libQt6Gui.so.6 -l:libQt6Widgets.so.6
# shellcheck disable=SC2086
cc "$work/empty.c" -o "$work/qingjian" -Wl,--no-as-needed -L"$build/bin/$libdir" $needed \
    -Wl,-rpath,"$(cd "$build/bin/$libdir" && pwd)"
for round in 1 2; do
    for program in qt-gui qt-widgets qingjian; do
        perf stat -r "$runs" "$work/$program" 2>&1 | awk -v r="$round" -v p="$program" '
            /task-clock/ { cpu = $1 }
            /elapsed/ { printf "round %s %-11s %6.1f ms ± %.1f wall, %6.1f ms processor\n", r, p, $1 * 1000, $3 * 1000, cpu }'
    done
done
