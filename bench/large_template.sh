#!/usr/bin/env bash
# Measured (2 shared cores, busy; old and new binaries run in turn, processor time of one card): 100,000 items in the card 480-510 ms before the item rows were read cell by cell and each code folded once, 400-440 ms after (median 640 -> 470 ms over 12 pairs); the sample card 40-60 ms: still about 8-9x it, not 3x.
# Benchmark: printing cost against the number of items. From the sample database it
# makes one where the landscape template has ITEMS more items (20,000 by default) and
# one where the retired template holds them, and prints one card and 100 cards from
# each into a PDF through the command line. Cost linear in items keeps every run far
# below a second per card.
# Usage: bench/large_template.sh [BUILD_DIR] [ITEMS]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
bench_setup "${1:-build}"
items=${2:-20000}
makedb="$build/tools/makedb"
[ -x "$makedb" ] || { echo "build first: cmake --build $build --target makedb" >&2; exit 1; }

# ITEMS single-line edits in template $1, spread over the card, their texts empty.
extra_items() {
    cat <<SQL
INSERT INTO ModItems (TabID, Note, Text, iContrlType, x1, y1, x2, y2, Width, Height, hidden, FontName, FontSize)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $items)
SELECT $1, printf('BENCH%05d', i), '备用', 0, (i % 100) * 25, (i / 100 % 200) * 10,
       (i % 100) * 7, (i / 100 % 200) * 2, 60, 20, 0, '宋体', 12 FROM n;
SQL
}

bench_guests 1 "$work/one.txt"
bench_guests 100 "$work/hundred.txt"
for case in sample own other; do
    case $case in
    sample) label="sample database" ;;
    own) label="$items items in the card" && extra_items 1 > "$work/extra.sql" ;;
    other) label="$items items in another card" && extra_items 3 > "$work/extra.sql" ;;
    esac
    if [ "$case" != sample ]; then
        "$makedb" "$work/home/Tolvane.dll" resources/db/schema.sql resources/db/seed.sql "$work/extra.sql"
    fi
    for guests in one hundred; do
        bench_run "$label, $guests" "$work/cards.pdf" "$exe" print --home "$work/home" \
            --guests "$work/$guests.txt" --set XL=王小明 --set XN=李小红 --pdf "$work/cards.pdf"
    done
done
