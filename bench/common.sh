# Shared by the benchmark scripts (sourced, not run).
#   bench_setup BUILD   checks the build, makes $work (removed on exit) and a program folder
#                       $work/home copied from BUILD/bin, without remembered settings
#   bench_run LABEL PDF COMMAND...   runs COMMAND under GNU time, then prints LABEL, the pages
#                       of PDF, the wall and processor (user + system) time and the peak memory
#                       (max RSS) on one line. On a busy machine the processor time is the steadier.
#   bench_guests N FILE writes N guest names, one a line
bench_setup() {
    build=$1
    exe="$build/bin/qingjian"
    [ -x "$exe" ] || { echo "build first: cmake --build $build --target qingjian" >&2; exit 1; }
    [ -x /usr/bin/time ] || { echo "needs GNU time: apt-get install time" >&2; exit 1; }
    command -v pdfinfo >/dev/null || { echo "needs pdfinfo: apt-get install poppler-utils" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp -r "$build/bin/." "$work/home"
    rm -f "$work/home/Setting.ini"
    export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" LC_ALL=C.UTF-8
}

bench_guests() {
    for i in $(seq -w 1 "$1"); do echo "宾客${i}先生"; done > "$2"
}

bench_run() {
    local label=$1 pdf=$2
    shift 2
    rm -f "$pdf"
    /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >/dev/null
    local seconds kilobytes user system pages
    read -r seconds kilobytes user system < "$work/time"
    pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
    printf '%-36s %6s pages %7.2f s wall %7.2f s cpu %8.3f ms/page (wall) %4d MiB max RSS\n' "$label" "$pages" \
        "$seconds" "$(awk -v u="$user" -v s="$system" 'BEGIN {print u + s}')" \
        "$(awk -v s="$seconds" -v n="$pages" 'BEGIN {printf "%.3f", 1000 * s / n}')" $((kilobytes / 1024))
}
