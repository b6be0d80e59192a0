#!/usr/bin/env bash
# Benchmark: imports a guest sheet of 100,000 rows (6 columns: numbers, shared texts, a date) as the
# guest list's import does (bench/xlsx_import: GuestTableFile(path).rows(0), the header, namesInColumn),
# alternating with a run that reads a sheet of one row, so that the difference is the import. Tells
# the median wall and processor time and peak memory (max RSS) of both, and of the differences.
# With BASE=OTHER_BUILD_DIR, that build's probe runs on the big sheet in the same turns, for a paired
# comparison of two versions.
# Measured (2 shared cores, 9 turns): before the sheet was streamed, the import took 1.48 s and
# 152 MiB; after, 0.97 s and 51 MiB. Of that, QXmlStreamReader reading the sheet's XML alone is 0.54 s.
# Usage: [PAIRS=N] [BASE=DIR] bench/xlsx_import.sh [BUILD_DIR] [ROWS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-100000}
pairs=${PAIRS:-7}
probe="$build/bench/xlsx_import"
[ -x "$probe" ] || { echo "build first: cmake --build $build --target xlsx_import" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
base=${BASE:+$BASE/bench/xlsx_import}
[ -z "$base" ] || [ -x "$base" ] || { echo "build first: cmake --build $BASE --target xlsx_import" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

python3 bench/make_guest_xlsx.py "$work/big.xlsx" "$count"
python3 bench/make_guest_xlsx.py "$work/tiny.xlsx" 1
echo "sheet: $count rows, $(($(stat -c %s "$work/big.xlsx") / 1024)) KiB zipped"

# One run: wall s, processor s (user + system), max RSS KiB.
run() {
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}
# Each goes first in every other turn.
for turn in $(seq 1 "$pairs"); do
    if [ $((turn % 2)) -eq 1 ]; then
        run "$probe" "$work/big.xlsx" >> "$work/big"
        run "$probe" "$work/tiny.xlsx" >> "$work/tiny"
        [ -z "$base" ] || run "$base" "$work/big.xlsx" >> "$work/base"
    else
        [ -z "$base" ] || run "$base" "$work/big.xlsx" >> "$work/base"
        run "$probe" "$work/tiny.xlsx" >> "$work/tiny"
        run "$probe" "$work/big.xlsx" >> "$work/big"
    fi
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The medians of a file's columns, and of the differences to the tiny sheet's runs of the same turns.
report() {
    local label=$1 file=$2
    printf '%-26s %6.2f s wall %6.2f s cpu %5d MiB max RSS' "$label" \
        "$(awk '{ print $1 }' "$file" | median)" "$(awk '{ print $2 }' "$file" | median)" \
        "$(($(awk '{ print $3 }' "$file" | median) / 1024))"
    paste -d' ' "$file" "$work/tiny" > "$work/both"
    printf '   import: %5.2f s wall %5.2f s cpu %4d MiB\n' \
        "$(awk '{ print $1 - $4 }' "$work/both" | median)" "$(awk '{ print $2 - $5 }' "$work/both" | median)" \
        "$(($(awk '{ print $3 - $6 }' "$work/both" | median) / 1024))"
}
echo "medians of $pairs turns:"
report "$count rows" "$work/big"
[ -z "$base" ] || report "$count rows, BASE" "$work/base"
printf '%-26s %6.2f s wall %6.2f s cpu %5d MiB max RSS\n' "1 row" "$(awk '{ print $1 }' "$work/tiny" | median)" \
    "$(awk '{ print $2 }' "$work/tiny" | median)" "$(($(awk '{ print $3 }' "$work/tiny" | median) / 1024))"
