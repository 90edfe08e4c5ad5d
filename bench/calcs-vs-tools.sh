#!/usr/bin/env bash
# The survey calculations against GeographicLib's own tools on the same work, one core
# each, in one run: --inverse on PAIRS pairs against GeodSolve -i on their longitudes and
# latitudes (the geodesic alone: ours adds the grid bearing, the convergence and the scale,
# and reads grid coordinates), --area on PARCELS parcels of four vertices against
# Planimeter on their vertices (ours cuts the edges every 5 m and projects them back first),
# --sheet on PAIRS points; cat on the same files is the floor. Peak memory beside each.
# Usage: bench/calcs-vs-tools.sh [PAIRS] [PARCELS]   (default 1,000,000 and 10,000;
# build first: scripts/setup.sh; GeodSolve and Planimeter: geographiclib-tools)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-1000000}
parcels=${2:-10000}
. bench/lib.sh
need_tools time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=$(pwd)/build/gkconvert-cli
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
geo="-e 6378137 1/298.257222101"  # CGCS2000's ellipsoid

awk -v n="$pairs" 'BEGIN { srand(42); for (i = 0; i < n; i++)
    printf "A%d %.3f %.3f B%d %.3f %.3f\n", i, 39500000 + rand() * 200000, 3000000 + rand() * 1000000,
           i, 39500000 + rand() * 200000, 3000000 + rand() * 1000000 }' > "$work/pairs.txt"
awk '{ print $2, $3; print $5, $6 }' "$work/pairs.txt" | "$cli" --datum cgcs2000 2>/dev/null |
    awk 'NR % 2 { a = $2 " " $1; next } { print a, $2, $1 }' > "$work/geod.txt"
awk '{ print $2, $3 }' "$work/pairs.txt" | "$cli" --datum cgcs2000 2>/dev/null > "$work/lonlat.txt"
awk -v n="$parcels" 'BEGIN { srand(7); for (p = 0; p < n; p++) {
    e = 39550000 + rand() * 100000; s = 3000000 + rand() * 1000000
    printf "P%d J1 %.3f %.3f\nP%d J2 %.3f %.3f\nP%d J3 %.3f %.3f\nP%d J4 %.3f %.3f\n",
           p, e, s, p, e + 100, s, p, e + 100, s + 100, p, e, s + 100 } }' > "$work/parcels.txt"
awk '{ print $3, $4 }' "$work/parcels.txt" | "$cli" --datum cgcs2000 2>/dev/null |
    awk '{ print $2, $1 } NR % 4 == 0 { print "nan nan" }' > "$work/vertices.txt"
echo "$pairs pairs and points, $parcels parcels, CGCS2000 zone 39, on core $core, best of 3"

run() {  # NAME COMMAND...: best wall, its CPU, and the peak memory
    local name=$1; shift
    read -r t c < <(best taskset -c "$core" sh -c "$*")
    /usr/bin/time -f "%M" -o "$work/mem" taskset -c "$core" sh -c "$*"
    printf '%-34s %6.2f s wall %6.2f s CPU %7d KiB\n' "$name" "$t" "$c" "$(cat "$work/mem")"
}
run "cat (pairs)" "cat '$work/pairs.txt' > /dev/null"
run "gkconvert-cli --inverse" "'$cli' --inverse '$work/pairs.txt' > /dev/null"
run "GeodSolve -i" "GeodSolve -i $geo < '$work/geod.txt' > /dev/null"
run "gkconvert-cli --sheet 10000" "'$cli' --sheet 10000 '$work/lonlat.txt' > /dev/null"
run "gkconvert-cli --area" "'$cli' --area '$work/parcels.txt' > /dev/null"
run "Planimeter" "Planimeter $geo < '$work/vertices.txt' > /dev/null"
