#!/usr/bin/env bash
# Times gkconvert-cli --transform, a seven-parameter transformation of grid lines from
# Beijing 1954 to CGCS2000 (3-degree zone 40), against PROJ's cct running the pipeline
# the same parameter file exports, on the same lines, side by side in one run; reports
# the largest difference between them. Then times the fit itself on 1,000 common points.
# Usage: bench/transform-vs-cct.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
. bench/lib.sh
need_tools cct time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=./build/gkconvert-cli
fit=(--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector)

# The parameter file, from the tests' common points.
"$cli" "${fit[@]}" --json -o "$work/params.json" tests/data/transform/common.txt
pipeline=$(sed -n 's/^ *"proj": "\(.*\)",\{0,1\}$/\1/p' "$work/params.json")
awk -v n="$lines" 'BEGIN { srand(42); for (i = 0; i < n; i++)
    printf "%.3f %.3f %.3f\n", 40500000 + (rand() - 0.5) * 200000, 2000000 + rand() * 3900000, rand() * 500 }' > "$work/grid.txt"
echo "$lines lines, Beijing 1954 to CGCS2000, 3-degree zone 40"

read -r ours ours_cpu < <(best sh -c "$cli --transform '$work/params.json' '$work/grid.txt' > '$work/ours.txt'")
# shellcheck disable=SC2086
read -r proj proj_cpu < <(best sh -c "cct -d 3 $pipeline '$work/grid.txt' > '$work/cct.txt'")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b / a }'; }
printf 'transform  gkconvert-cli %6.2f s wall %6.2f s CPU   cct %6.2f s wall %6.2f s CPU   ratio %s x wall, %s x CPU\n' \
    "$ours" "$ours_cpu" "$proj" "$proj_cpu" "$(ratio "$ours" "$proj")" "$(ratio "$ours_cpu" "$proj_cpu")"
# The floor: the same lines read and written with no projection, a plane similarity
# here and PROJ's no-op step there.
printf '{"model": "similarity-4", "dx": 1, "dy": 2, "scale_ppm": 3, "rotation": 4}' > "$work/plane.json"
read -r floor floor_cpu < <(best sh -c "$cli --transform '$work/plane.json' '$work/grid.txt' > /dev/null")
read -r noop noop_cpu < <(best sh -c "cct -d 3 +proj=noop '$work/grid.txt' > /dev/null")
printf 'floor      gkconvert-cli %6.2f s wall %6.2f s CPU   cct %6.2f s wall %6.2f s CPU   (no projection: reading and writing the lines)\n' \
    "$floor" "$floor_cpu" "$noop" "$noop_cpu"
paste -d ' ' "$work/ours.txt" "$work/cct.txt" | awk '
    function abs(x) { return x < 0 ? -x : x }
    { for (k = 1; k <= 3; k++) { d = abs($k - $(k + 3)); m = d > m ? d : m } }
    END { printf "largest difference from cct: %.4f m (both written to the millimetre)\n", m }'

# The fit on common points over 300 km, centimetre noise and 0.5 m blunders: 1,000 with
# 10, 20,000 with 200 and 100,000 with 300 (data snooping, one thread).
krass="+a=6378245 +rf=298.3"; cgcs="+a=6378137 +rf=298.257222101"
truth="+proj=pipeline +step +inv +proj=tmerc +lon_0=120 +x_0=40500000 $krass +step +proj=cart $krass
 +step +proj=helmert +x=31.4 +y=-144.3 +z=-74.8 +rx=0 +ry=0 +rz=0.814 +s=-0.38 +convention=position_vector
 +step +inv +proj=cart $cgcs +step +proj=tmerc +lon_0=120 +x_0=40500000 $cgcs"
for size in "1000 97" "20000 100" "100000 333"; do
    read -r points every <<< "$size"
    awk -v n="$points" 'BEGIN { srand(7); for (i = 0; i < n; i++)
        printf "%.3f %.3f %.3f\n", 40350000 + rand() * 300000, 3500000 + rand() * 300000, rand() * 200 }' > "$work/sources.txt"
    # shellcheck disable=SC2086
    cct -d 4 $truth "$work/sources.txt" | paste -d ' ' "$work/sources.txt" - | awk -v every="$every" 'BEGIN { srand(8) }
        function noise() { return (rand() + rand() + rand() - 1.5) * 0.02 }
        { printf "P%d %s %s %s %.3f %.3f %.3f\n", NR, $1, $2, $3, $4 + noise(), $5 + noise() + (NR % every == 0 ? 0.5 : 0), $6 + noise() }' > "$work/common.txt"
    read -r fit_wall fit_cpu < <(best sh -c "$cli ${fit[*]} '$work/common.txt' > '$work/report.txt'")
    printf 'fit        %d common points, %d blunders: %.2f s wall %.2f s CPU, %s set aside\n' "$points" \
        "$((points / every))" "$fit_wall" "$fit_cpu" "$(grep -c '剔除' "$work/report.txt")"
done
