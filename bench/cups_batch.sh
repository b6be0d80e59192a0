#!/usr/bin/env bash
# Benchmark: prints a batch of guests (1,000 by default) to a real CUPS queue through the
# command line, one job per card, and reports:
#   - submit: the wall time of `qingjian print --printer`, which returns once CUPS has
#     accepted every job (each one created, its page sent and followed until CUPS holds it),
#     with the processor time and peak memory of the process;
#   - done: the time until the printer behind the queue has received every job.
# Without QJ_CUPS_QUEUE/QJ_CUPS_SPOOL in the environment it starts the test queue of
# scripts/cups-test-queue (as root) for the run and stops it afterwards.
# Usage: bench/cups_batch.sh [BUILD_DIR] [GUESTS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_setup "${1:-build}"
count=${2:-1000}

if [ -z "${QJ_CUPS_QUEUE:-}" ] || [ -z "${QJ_CUPS_SPOOL:-}" ]; then
  state="$work/cups"
  trap 'bash scripts/cups-test-queue stop "$state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  while IFS='=' read -r key value; do
    case $key in QJ_CUPS_QUEUE | QJ_CUPS_SPOOL) export "$key=$value" ;; esac
  done < <(bash scripts/cups-test-queue start "$state")
fi
queue=$QJ_CUPS_QUEUE
spool=$QJ_CUPS_SPOOL

# What the printer keeps, one file a job, whatever format the queue sent it in (PWG raster,
# URF, PDF...).
kept() { find "$spool" -type f | wc -l; }

bench_guests "$count" "$work/guests.txt"
before=$(kept)
start=$(date +%s.%N)
/usr/bin/time -f '%e %M %U %S' -o "$work/time" "$exe" print --home "$work/home" --template "横式请柬 240×170" \
  --set XL=王小明 --set XN=李小红 --guests "$work/guests.txt" --printer "$queue" >"$work/out" 2>&1 ||
  { cat "$work/out" >&2; exit 1; }
read -r seconds kilobytes user system <"$work/time"
printf 'submit: %d jobs accepted by CUPS in %.2f s wall (%.1f ms/card), %.2f s cpu, %d MiB max RSS\n' \
  "$count" "$seconds" "$(awk -v s="$seconds" -v n="$count" 'BEGIN {print 1000 * s / n}')" \
  "$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')" $((kilobytes / 1024))

# Every job is at the printer when the queue lists none unfinished and the files are there.
while :; do
  arrived=$(($(kept) - before))
  if [ "$arrived" -ge "$count" ] && [ -z "$(lpstat -o "$queue" 2>/dev/null)" ]; then break; fi
  if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ "$arrived" -lt "$count" ]; then
    sleep 2
    arrived=$(($(kept) - before))
    [ "$arrived" -ge "$count" ] || { echo "only $arrived of $count jobs reached the printer" >&2; exit 1; }
  fi
  sleep 0.5
done
done_at=$(date +%s.%N)
printf 'done: all %d jobs at the printer %.1f s after the start\n' "$count" \
  "$(awk -v a="$start" -v b="$done_at" 'BEGIN {print b - a}')"
