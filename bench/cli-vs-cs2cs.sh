#!/usr/bin/env bash
# Times gkconvert-cli against PROJ's cs2cs on the same list of zone 40, side by side in
# one run, reports the peak memory of each, and checks that both agree on every line.
# Usage: bench/cli-vs-cs2cs.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
. bench/lib.sh
need_tools cs2cs time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/make-list.sh "$lines" 40 > "$work/list.txt"
echo "list: $lines lines, $(wc -c < "$work/list.txt") bytes"

measure() {  # measure COMMAND...: best wall time of three runs, the CPU time of that run, the peak memory
    local best="" cpu="" peak=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@"
        read -r seconds user system kib < "$work/time"
        if [ -z "$best" ] || awk -v t="$seconds" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$seconds
            cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
        fi
        peak=$kib
    done
    echo "$best $cpu $peak"
}

read -r cli_s cli_cpu cli_kib < <(measure sh -c "./build/gkconvert-cli '$work/list.txt' > '$work/cli.txt'")
read -r proj_s proj_cpu proj_kib < <(measure sh -c "cs2cs -f %.6f +proj=tmerc +ellps=krass +k=1 +x_0=40500000 +lon_0=120 +to +proj=longlat +ellps=krass < '$work/list.txt' > '$work/proj.txt'")

# gkconvert-cli converts on every core, cs2cs on one: wall and CPU time both count.
printf 'gkconvert-cli %8.2f s wall %8.2f s CPU  peak %6.1f MiB\ncs2cs         %8.2f s wall %8.2f s CPU  peak %6.1f MiB\nratio         %8.1f x wall %8.1f x CPU\n' \
    "$cli_s" "$cli_cpu" "$(awk -v k="$cli_kib" 'BEGIN { print k / 1024 }')" \
    "$proj_s" "$proj_cpu" "$(awk -v k="$proj_kib" 'BEGIN { print k / 1024 }')" \
    "$(awk -v a="$cli_s" -v b="$proj_s" 'BEGIN { print b / a }')" "$(awk -v a="$cli_cpu" -v b="$proj_cpu" 'BEGIN { print b / a }')"

# Same points, both rounded to six decimals: count the lines where they differ.
differ=$(awk 'NR == FNR { a[FNR] = sprintf("%.6f %.6f", $1, $2); next }
              { if (sprintf("%.6f %.6f", $1, $2) != a[FNR]) d++ } END { print d + 0 }' "$work/cli.txt" "$work/proj.txt")
echo "lines that differ from cs2cs after rounding: $differ of $lines"
