#!/usr/bin/env bash
# Times gkconvert-cli's datum modes against PROJ's cs2cs doing the same job with the
# same EPSG codes (CGCS2000, 3-degree zone 40: EPSG:4528 and EPSG:4490), both
# directions, side by side in one run; reports the largest difference between them.
# Usage: bench/datum-vs-cs2cs.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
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

# Grid points of zone 40 with centimetres, and the same in cs2cs's axis order
# (EPSG:4528 is northing first, EPSG:4490 latitude first).
awk -v n="$lines" 'BEGIN { srand(42); for (i = 0; i < n; i++)
    printf "%.2f %.2f\n", 40500000 + (rand() - 0.5) * 200000, 2000000 + rand() * 3900000 }' > "$work/grid.txt"
awk '{ print $2, $1 }' "$work/grid.txt" > "$work/grid-ne.txt"
./build/gkconvert-cli --datum cgcs2000 "$work/grid.txt" > "$work/lonlat.txt"
awk '{ print $2, $1 }' "$work/lonlat.txt" > "$work/latlon.txt"
echo "$lines lines, CGCS2000 zone 40"

best() {  # best COMMAND...: the best wall time of three runs, seconds
    local b=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%e" -o "$work/time" "$@"
        b=$(awk -v t="$(cat "$work/time")" -v b="$b" 'BEGIN { print (b == "" || t < b) ? t : b }')
    done
    echo "$b"
}

inv_cli=$(best sh -c "./build/gkconvert-cli --datum cgcs2000 '$work/grid.txt' > '$work/cli-inv.txt'")
inv_proj=$(best sh -c "cs2cs -f %.9f EPSG:4528 EPSG:4490 < '$work/grid-ne.txt' > '$work/proj-inv.txt'")
fwd_cli=$(best sh -c "./build/gkconvert-cli --datum cgcs2000 --forward --zone 40 '$work/lonlat.txt' > '$work/cli-fwd.txt'")
fwd_proj=$(best sh -c "cs2cs -f %.3f EPSG:4490 EPSG:4528 < '$work/latlon.txt' > '$work/proj-fwd.txt'")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b / a }'; }
printf 'inverse  gkconvert-cli %6.2f s   cs2cs %6.2f s   ratio %s x\n' "$inv_cli" "$inv_proj" "$(ratio "$inv_cli" "$inv_proj")"
printf 'forward  gkconvert-cli %6.2f s   cs2cs %6.2f s   ratio %s x\n' "$fwd_cli" "$fwd_proj" "$(ratio "$fwd_cli" "$fwd_proj")"

# Largest differences: degrees for the inverse, metres for the forward.
paste -d ' ' "$work/cli-inv.txt" "$work/proj-inv.txt" | awk '
    { d = ($1 - $4) < 0 ? $4 - $1 : $1 - $4; e = ($2 - $3) < 0 ? $3 - $2 : $2 - $3; m = d > m ? d : m; m = e > m ? e : m }
    END { printf "inverse: largest difference from cs2cs %.1e degrees\n", m }'
paste -d ' ' "$work/cli-fwd.txt" "$work/proj-fwd.txt" | awk '
    { d = ($1 - $4) < 0 ? $4 - $1 : $1 - $4; e = ($2 - $3) < 0 ? $3 - $2 : $2 - $3; m = d > m ? d : m; m = e > m ? e : m }
    END { printf "forward: largest difference from cs2cs %.3f m\n", m }'
