#!/usr/bin/env bash
# Benchmark: how soon the windows are ready. Starts the program (bench/window_ready: the
# program with a probe) RUNS times on the sample database and tells, for each run, when
# the main window had done its start-up step and painted, counted from just before the
# start; then as often with a template of ITEMS more items (2,000 by default), pressing
# 设计该样式 and telling how long the designer took from the press until it had loaded
# the template and painted; and, with GUESTS, the main window with a guest list of that many
# names. Runs alternate between the cases.
# Usage: bench/window_ready.sh [BUILD_DIR] [RUNS] [ITEMS] [GUESTS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_setup "${1:-build}"
runs=${2:-5}
items=${3:-2000}
guests=${4:-0}
probe="$build/bench/window_ready"
makedb="$build/tools/makedb"
for tool in "$probe" "$makedb"; do
    [ -x "$tool" ] || { echo "build first: cmake --build $build --target window_ready makedb" >&2; exit 1; }
done

cp -r "$work/home" "$work/large"
cat > "$work/extra.sql" <<SQL
INSERT INTO ModItems (TabID, Note, Text, iContrlType, x1, y1, x2, y2, Width, Height, hidden, FontName, FontSize)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $items)
SELECT 1, printf('BENCH%05d', i), '备用', 0, (i % 100) * 25, (i / 100 % 200) * 10,
       (i % 40) * 19, (i / 40 % 50) * 10, 60, 20, 0, '宋体', 12 FROM n;
SQL
"$makedb" "$work/large/Tolvane.dll" resources/db/schema.sql resources/db/seed.sql "$work/extra.sql"

if [ "$guests" -gt 0 ]; then
    cp -r "$work/home" "$work/guests"
    # UTF-8 with a byte-order mark, which the list file may be besides GBK.
    bench_guests "$guests" "$work/names.txt"
    { printf '\xef\xbb\xbf'; cat "$work/names.txt"; } > "$work/guests/受邀亲友资料列表.txt"
fi

for run in $(seq 1 "$runs"); do
    rm -f "$work/home/Setting.ini" "$work/large/Setting.ini" "$work/guests/Setting.ini"
    QJ_BENCH_T0=$(date +%s%N) "$probe" --home "$work/home" | sed "s/^/run $run, sample: /"
    QJ_BENCH_DESIGNER=1 QJ_BENCH_T0=$(date +%s%N) "$probe" --home "$work/large" \
        | sed "s/^/run $run, $items more items: /"
    if [ "$guests" -gt 0 ]; then
        rm -f "$work/guests/受邀亲友打印记录.json"
        QJ_BENCH_T0=$(date +%s%N) "$probe" --home "$work/guests" | sed "s/^/run $run, $guests guests: /"
    fi
done
