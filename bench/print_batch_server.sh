#!/usr/bin/env bash
# Measured (paired, old and new builds in turn on one throwaway server, mean wall time): the
# server's checks in one catalogue read and reads without bound values unprepared took a print
# from 84 to 16 server round trips: 1 guest 137.0 -> 128.2 ms (file 78.2 ms: 1.75x -> 1.64x),
# 1,000 guests 214.2 -> 203.7 ms (file 154.5 ms: 1.39x -> 1.32x). What is left is fixed cost of
# the connection: loading the server driver with libpq and the server starting a session.
# Benchmark: the batch of bench/print_batch.sh (1,000 guests into one PDF through the
# command line) from the database file and from the template server, side by side. The
# server is a throwaway one of scripts/pg-test-server (or the one QJ_PG_SOCKET,
# QJ_PG_PORT and QJ_PG_USER name), filled with `qingjian db init`.
# Usage: bench/print_batch_server.sh [BUILD_DIR] [GUESTS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_setup "${1:-build}"
count=${2:-1000}
psql=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)/psql

pg_state=""
stop_server() {
  if [ -n "$pg_state" ]; then
    bash scripts/pg-test-server stop "$pg_state" || true
    rm -rf "$pg_state"
  fi
  rm -rf "$work"
}
trap stop_server EXIT
if [ -z "${QJ_PG_SOCKET:-}" ]; then
  pg_state=$(mktemp -d)
  while IFS='=' read -r key value; do
    case $key in QJ_PG_SOCKET | QJ_PG_PORT | QJ_PG_USER) export "$key=$value" ;; esac
  done < <(bash scripts/pg-test-server start "$pg_state")
fi
catalog="qj_bench_$$"
"$psql" -h "$QJ_PG_SOCKET" -p "$QJ_PG_PORT" -U "$QJ_PG_USER" -d postgres -qAt -c "CREATE DATABASE $catalog"
trap '"$psql" -h "$QJ_PG_SOCKET" -p "$QJ_PG_PORT" -U "$QJ_PG_USER" -d postgres -qAt \
        -c "DROP DATABASE IF EXISTS $catalog WITH (FORCE)" || true; stop_server' EXIT

cp -r "$work/home" "$work/server"
signature=$(awk -F= '/^SqlServerSignature=/ {print $2}' "$work/home/Product.ini" | tr -d '\r')
cat >"$work/server/Product.ini" <<INI
[Product]
Record=Qingjian|$signature|1.0
SqlServerSignature=$signature
[Database]
Server=$QJ_PG_SOCKET
Port=$QJ_PG_PORT
UserID=$QJ_PG_USER
Catalog=$catalog
INI
"$exe" db init --home "$work/server" >/dev/null

bench_guests "$count" "$work/guests.txt"
set_words=(--set XL=王小明 --set XN=李小红 --set ADDR1=金茂大厦)
bench_run "database file, $count guests" "$work/file.pdf" \
  "$exe" print --home "$work/home" "${set_words[@]}" --pdf "$work/file.pdf" --guests "$work/guests.txt"
bench_run "template server, $count guests" "$work/server.pdf" \
  "$exe" print --home "$work/server" "${set_words[@]}" --pdf "$work/server.pdf" --guests "$work/guests.txt"
# The same cards either way.
if [ "$(pdftotext "$work/file.pdf" - | md5sum)" = "$(pdftotext "$work/server.pdf" - | md5sum)" ]; then
  echo "texts of the two PDFs: equal"
else
  echo "texts of the two PDFs: DIFFERENT" >&2
  exit 1
fi
