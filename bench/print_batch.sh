#!/usr/bin/env bash
# Benchmark: prints a batch of guests (1,000 by default) into one PDF through the
# command line, and reports the wall time and the peak memory of the process.
# Usage: bench/print_batch.sh [BUILD_DIR] [GUESTS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-1000}
exe="$build/bin/qingjian"
[ -x "$exe" ] || { echo "build first: cmake --build $build --target qingjian" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/bin/." "$work/home"
rm -f "$work/home/Setting.ini"
for i in $(seq -w 1 "$count"); do echo "宾客${i} 先生"; done > "$work/guests.txt"

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
/usr/bin/time -f '%e %M' -o "$work/time" \
  "$exe" print --home "$work/home" --guests "$work/guests.txt" \
  --set XL=王小明 --set XN=李小红 --set ADDR1=金茂大厦 --pdf "$work/cards.pdf" >/dev/null
read -r seconds kilobytes < "$work/time"
pages=$(pdfinfo "$work/cards.pdf" | awk '/^Pages:/ {print $2}')
size=$(stat -c %s "$work/cards.pdf")
echo "guests: $count  pages: $pages  pdf: $((size / 1024)) KiB"
echo "wall time: ${seconds} s  ($(awk -v s="$seconds" -v n="$count" 'BEGIN {printf "%.2f", 1000 * s / n}') ms per card)"
echo "peak memory (max RSS): $((kilobytes / 1024)) MiB"
