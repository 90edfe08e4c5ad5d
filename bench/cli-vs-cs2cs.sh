#!/usr/bin/env bash
# Times gkconvert-cli against PROJ's cs2cs on the same 1,000,000-line list of zone 40,
# side by side in one run, and checks that both agree on every line.
# Usage: bench/cli-vs-cs2cs.sh [LINES]   (build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
command -v cs2cs >/dev/null || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y -q proj-bin >/dev/null
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/make-list.sh "$lines" 40 > "$work/list.txt"
echo "list: $lines lines, $(wc -c < "$work/list.txt") bytes"

seconds() {  # seconds COMMAND...: wall time of the best of three runs
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N); "$@"; end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}

cli_s=$(seconds sh -c "./build/gkconvert-cli '$work/list.txt' > '$work/cli.txt'")
proj_s=$(seconds sh -c "cs2cs -f %.6f +proj=tmerc +ellps=krass +k=1 +x_0=40500000 +lon_0=120 +to +proj=longlat +ellps=krass < '$work/list.txt' > '$work/proj.txt'")

printf 'gkconvert-cli %8.3f s\ncs2cs         %8.3f s\nratio         %8.1f x\n' "$cli_s" "$proj_s" \
    "$(awk -v a="$cli_s" -v b="$proj_s" 'BEGIN { print b / a }')"

# Same points, both rounded to six decimals: count the lines where they differ.
differ=$(awk 'NR == FNR { a[FNR] = sprintf("%.6f %.6f", $1, $2); next }
              { if (sprintf("%.6f %.6f", $1, $2) != a[FNR]) d++ } END { print d + 0 }' "$work/cli.txt" "$work/proj.txt")
echo "lines that differ from cs2cs after rounding: $differ of $lines"
