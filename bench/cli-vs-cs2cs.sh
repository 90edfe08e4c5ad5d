#!/usr/bin/env bash
# Times gkconvert-cli against PROJ's cs2cs on the same list of zone 40, side by side in
# one run, reports the peak memory of each, and checks that both agree on every line.
# Usage: bench/cli-vs-cs2cs.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
need=()
command -v cs2cs >/dev/null || need+=(proj-bin)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y -q "${need[@]}" >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bench/make-list.sh "$lines" 40 > "$work/list.txt"
echo "list: $lines lines, $(wc -c < "$work/list.txt") bytes"

measure() {  # measure NAME COMMAND...: best wall time of three runs, and the peak memory
    local best="" peak=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %M" -o "$work/time" "$@"
        read -r seconds kib < "$work/time"
        best=$(awk -v t="$seconds" -v b="$best" 'BEGIN { print (b == "" || t < b) ? t : b }')
        peak=$kib
    done
    echo "$best $peak"
}

read -r cli_s cli_kib < <(measure sh -c "./build/gkconvert-cli '$work/list.txt' > '$work/cli.txt'")
read -r proj_s proj_kib < <(measure sh -c "cs2cs -f %.6f +proj=tmerc +ellps=krass +k=1 +x_0=40500000 +lon_0=120 +to +proj=longlat +ellps=krass < '$work/list.txt' > '$work/proj.txt'")

printf 'gkconvert-cli %8.2f s  peak %6.1f MiB\ncs2cs         %8.2f s  peak %6.1f MiB\nratio         %8.1f x\n' \
    "$cli_s" "$(awk -v k="$cli_kib" 'BEGIN { print k / 1024 }')" "$proj_s" "$(awk -v k="$proj_kib" 'BEGIN { print k / 1024 }')" \
    "$(awk -v a="$cli_s" -v b="$proj_s" 'BEGIN { print b / a }')"

# Same points, both rounded to six decimals: count the lines where they differ.
differ=$(awk 'NR == FNR { a[FNR] = sprintf("%.6f %.6f", $1, $2); next }
              { if (sprintf("%.6f %.6f", $1, $2) != a[FNR]) d++ } END { print d + 0 }' "$work/cli.txt" "$work/proj.txt")
echo "lines that differ from cs2cs after rounding: $differ of $lines"
