#!/usr/bin/env bash
# Heights over EGM96: gkconvert-cli --datum cgcs2000 --forward --geoid egm96 against PROJ's
# cct running vgridshift on the same grid, on LINES random points over China (longitude
# latitude h), in one run: our CLI on every core and on one, the same without the geoid,
# and cct (one core); wall and CPU time, and the heights compared at the printed mm.
# Usage: bench/geoid-vs-cct.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
. bench/lib.sh
need_tools time cct
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=./build/gkconvert-cli
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
awk -v n="$lines" 'BEGIN { srand(5); for (i = 0; i < n; i++) printf "%.6f %.6f %.3f\n", 100 + rand() * 25, 22 + rand() * 20, rand() * 500 }' > "$work/in.txt"
echo "$lines points, best of 3 (one core: $core)"
show() { printf '%-36s %6.2f s wall %6.2f s CPU\n' "$1" $2 $3; }
show "gkconvert-cli --geoid egm96" $(best sh -c "$cli --datum cgcs2000 --forward --geoid egm96 '$work/in.txt' > '$work/ours.txt'")
show "  on one core" $(best taskset -c "$core" sh -c "$cli --datum cgcs2000 --forward --geoid egm96 '$work/in.txt' > /dev/null")
show "  without the geoid, one core" $(best taskset -c "$core" sh -c "$cli --datum cgcs2000 --forward '$work/in.txt' > /dev/null")
show "cct vgridshift" $(best taskset -c "$core" sh -c "cct -d 3 +proj=vgridshift +grids=egm96_15.gtx +multiplier=-1 '$work/in.txt' > '$work/cct.txt'")
paste -d ' ' <(awk '{ print $3 }' "$work/ours.txt") <(awk '{ print $3 }' "$work/cct.txt") |
    awk '{ d = $1 - $2; if (d < 0) d = -d; if (d > m) m = d; if (d > 0) c++ } END { printf "heights differing from cct: %d of %d (largest %.3f m)\n", c, NR, m }'
