#!/usr/bin/env bash
# Benchmark: prints a batch of guests (1,000 by default) into one PDF through the
# command line, and reports the wall time and the peak memory of the process. Beside
# it runs the floor: bench/pdf_floor drawing the same strings (read back from the
# first page) with QPdfWriter and nothing else. A run of one card shows the cost of
# the first card after exec.
# Usage: [REPEAT=N] [PAIRS=N] [COUNT=1] bench/print_batch.sh [BUILD_DIR] [GUESTS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_setup "${1:-build}"
count=${2:-1000}
floor="$build/bench/pdf_floor"
[ -x "$floor" ] || { echo "build first: cmake --build $build --target pdf_floor" >&2; exit 1; }

bench_guests "$count" "$work/guests.txt"
bench_guests 1 "$work/first.txt"
print=("$exe" print --home "$work/home" --set XL=王小明 --set XN=李小红 --set ADDR1=金茂大厦 --pdf "$work/cards.pdf")

bench_run "first card (whole process)" "$work/cards.pdf" "${print[@]}" --guests "$work/first.txt"
bench_run "qingjian print, $count guests" "$work/cards.pdf" "${print[@]}" --guests "$work/guests.txt"
echo "pdf: $(($(stat -c %s "$work/cards.pdf") / 1024)) KiB"

# The strings of the first page, with their places and sizes in points, for the floor.
first=$(head -n 1 "$work/guests.txt")
pdftotext -bbox -f 1 -l 1 "$work/cards.pdf" - | awk -v guest="$first" '
    /<page / { match($0, /width="[0-9.]+"/); w = substr($0, RSTART + 7, RLENGTH - 8)
               match($0, /height="[0-9.]+"/); h = substr($0, RSTART + 8, RLENGTH - 9); print w, h }
    /<word / { n = split($0, f, "\""); text = $0; sub(/.*">/, "", text); sub(/<\/word>.*/, "", text)
               if (text == guest) text = "{guest}"
               printf "%s\t%s\t%d\t%s\n", f[2], f[4], f[8] - f[4] + 0.5, text }' > "$work/card.txt"
bench_run "floor: QPdfWriter alone" "$work/floor.pdf" "$floor" "$work/floor.pdf" "$work/card.txt" "$work/guests.txt"
# The floor again with the heap limits that qingjian's main() sets.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864 \
    bench_run "floor, qingjian's heap limits" "$work/floor.pdf" \
    "$floor" "$work/floor.pdf" "$work/card.txt" "$work/guests.txt"

# With COUNT=1, counts that a busy machine does not change (its wall times swing by a sixth
# from one minute to the next): the instructions the whole process runs (valgrind's
# callgrind) and its page faults and system calls, for qingjian and for the floor (with
# qingjian's heap limits), side by side.
if [ -n "${COUNT:-}" ]; then
    command -v valgrind >/dev/null || { echo "COUNT needs valgrind: apt-get install valgrind" >&2; exit 1; }
    command -v strace >/dev/null || { echo "COUNT needs strace: apt-get install strace" >&2; exit 1; }
    command -v perf >/dev/null || { echo "COUNT needs perf: apt-get install linux-perf" >&2; exit 1; }
    count_run() {
        local label=$1
        shift
        local instructions faults calls
        instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
            awk '/refs:/ { gsub(",", "", $NF); print $NF }')
        # perf counts the faults taken; getrusage would also count the pages mapped ahead in one call.
        faults=$(perf stat -x, -e page-faults -o "$work/faults" "$@" >/dev/null &&
            awk -F, '$3 == "page-faults" { print $1 }' "$work/faults")
        calls=$(strace -f -c -o "$work/calls" "$@" >/dev/null && awk '$NF == "total" { print $(NF-2) }' "$work/calls")
        printf '%-44s %12d instructions %6d page faults %6d system calls\n' "$label" "$instructions" "$faults" "$calls"
    }
    count_run "count: qingjian print, $count guests" "${print[@]}" --guests "$work/guests.txt"
    GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864 \
        count_run "count: floor with the heap limits, $count guests" \
        "$floor" "$work/floor.pdf" "$work/card.txt" "$work/guests.txt"
fi

# With REPEAT=N, a finer look: qingjian and the floor (with qingjian's heap limits) each
# run N times, the two alternating,
# under perf stat, which gives the mean wall time and its spread.
if [ -n "${REPEAT:-}" ] && command -v perf >/dev/null; then
    for round in 1 2; do
        perf stat -r "$REPEAT" "${print[@]}" --guests "$work/guests.txt" 2>&1 >/dev/null |
            awk -v r="$round" '/elapsed/ { printf "round %s qingjian print, %s guests: %.1f ms ± %.1f\n", r, '"$count"', $1 * 1000, $3 * 1000 }'
        GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864 \
            perf stat -r "$REPEAT" "$floor" "$work/floor.pdf" "$work/card.txt" "$work/guests.txt" 2>&1 >/dev/null |
            awk -v r="$round" '/elapsed/ { printf "round %s floor with the heap limits, %s guests: %.1f ms ± %.1f\n", r, '"$count"', $1 * 1000, $3 * 1000 }'
    done
fi

# With PAIRS=N, pairs: qingjian and the floor (with qingjian's heap limits) run N times
# each in turns, both pinned to the same processor, each run timed on its own (perf's
# duration_time). A busy machine changes its speed from one second to the next; the
# two runs of a pair see the same speed, so the median of the pairs' ratios is the
# steadiest comparison. Tells the median times and that ratio with its quartiles.
if [ -n "${PAIRS:-}" ]; then
    command -v perf >/dev/null || { echo "PAIRS needs perf: apt-get install linux-perf" >&2; exit 1; }
    cpu=$(($(nproc) - 1))
    timed() {
        taskset -c "$cpu" perf stat -x, -e duration_time -o "$work/pair" "$@" >/dev/null 2>&1
        awk -F, '$3 == "duration_time" { print $1 / 1e6 }' "$work/pair"
    }
    run_floor() {
        GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864 \
            timed "$floor" "$work/floor.pdf" "$work/card.txt" "$work/guests.txt"
    }
    # Each goes first in every other pair.
    for pair in $(seq 1 "$PAIRS"); do
        if [ $((pair % 2)) -eq 1 ]; then
            ours=$(timed "${print[@]}" --guests "$work/guests.txt")
            theirs=$(run_floor)
        else
            theirs=$(run_floor)
            ours=$(timed "${print[@]}" --guests "$work/guests.txt")
        fi
        echo "$ours $theirs"
    done > "$work/pairs"
    median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
    quartile() { sort -g | awk -v q="$1" '{ v[NR] = $1 } END { i = int(q * (NR - 1)) + 1; print v[i] }'; }
    printf 'pairs (%s, pinned to processor %s): qingjian %.1f ms, floor %.1f ms (medians); ratio of each pair: median %.3f, quartiles %.3f–%.3f\n' \
        "$PAIRS" "$cpu" "$(awk '{ print $1 }' "$work/pairs" | median)" "$(awk '{ print $2 }' "$work/pairs" | median)" \
        "$(awk '{ print $1 / $2 }' "$work/pairs" | median)" "$(awk '{ print $1 / $2 }' "$work/pairs" | quartile 0.25)" \
        "$(awk '{ print $1 / $2 }' "$work/pairs" | quartile 0.75)"
fi
