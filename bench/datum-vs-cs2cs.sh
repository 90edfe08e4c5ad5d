#!/usr/bin/env bash
# Times gkconvert-cli's datum modes against PROJ's cs2cs doing the same job with the
# same EPSG codes (CGCS2000, 3-degree zone 40: EPSG:4528 and EPSG:4490), both
# directions, side by side in one run; reports the largest difference between them.
# Usage: bench/datum-vs-cs2cs.sh [LINES]   (default 1,000,000; build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
. bench/lib.sh
need_tools cs2cs time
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


read -r inv_cli inv_cli_cpu < <(best sh -c "./build/gkconvert-cli --datum cgcs2000 '$work/grid.txt' > '$work/cli-inv.txt'")
read -r inv_proj inv_proj_cpu < <(best sh -c "cs2cs -f %.9f EPSG:4528 EPSG:4490 < '$work/grid-ne.txt' > '$work/proj-inv.txt'")
read -r fwd_cli fwd_cli_cpu < <(best sh -c "./build/gkconvert-cli --datum cgcs2000 --forward --zone 40 '$work/lonlat.txt' > '$work/cli-fwd.txt'")
read -r fwd_proj fwd_proj_cpu < <(best sh -c "cs2cs -f %.3f EPSG:4490 EPSG:4528 < '$work/latlon.txt' > '$work/proj-fwd.txt'")
# A local grid against +proj=tmerc with the same parameters.
local_grid="--central-meridian 120.5 --scale 1.0000071 --false-easting 50000"
read -r loc_cli loc_cli_cpu < <(best sh -c "./build/gkconvert-cli --datum cgcs2000 --forward $local_grid '$work/lonlat.txt' > '$work/cli-loc.txt'")
read -r loc_proj loc_proj_cpu < <(best sh -c "cs2cs -f %.3f +proj=longlat +ellps=GRS80 +to +proj=tmerc +lon_0=120.5 +k=1.0000071 +x_0=50000 +ellps=GRS80 < '$work/lonlat.txt' > '$work/proj-loc.txt'")

# gkconvert-cli converts on every core, cs2cs on one: wall and CPU time both count.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b / a }'; }
row() {
    printf '%-8s gkconvert-cli %6.2f s wall %6.2f s CPU   cs2cs %6.2f s wall %6.2f s CPU   ratio %s x wall, %s x CPU\n' \
        "$1" "$2" "$3" "$4" "$5" "$(ratio "$2" "$4")" "$(ratio "$3" "$5")"
}
row inverse "$inv_cli" "$inv_cli_cpu" "$inv_proj" "$inv_proj_cpu"
row forward "$fwd_cli" "$fwd_cli_cpu" "$fwd_proj" "$fwd_proj_cpu"
row local "$loc_cli" "$loc_cli_cpu" "$loc_proj" "$loc_proj_cpu"

# Largest differences: degrees for the inverse, metres for the forward.
paste -d ' ' "$work/cli-inv.txt" "$work/proj-inv.txt" | awk '
    { d = ($1 - $4) < 0 ? $4 - $1 : $1 - $4; e = ($2 - $3) < 0 ? $3 - $2 : $2 - $3; m = d > m ? d : m; m = e > m ? e : m }
    END { printf "inverse: largest difference from cs2cs %.1e degrees\n", m }'
paste -d ' ' "$work/cli-fwd.txt" "$work/proj-fwd.txt" | awk '
    { d = ($1 - $4) < 0 ? $4 - $1 : $1 - $4; e = ($2 - $3) < 0 ? $3 - $2 : $2 - $3; m = d > m ? d : m; m = e > m ? e : m }
    END { printf "forward: largest difference from cs2cs %.3f m\n", m }'
paste -d ' ' "$work/cli-loc.txt" "$work/proj-loc.txt" | awk '
    { d = ($1 - $3) < 0 ? $3 - $1 : $1 - $3; e = ($2 - $4) < 0 ? $4 - $2 : $2 - $4; m = d > m ? d : m; m = e > m ? e : m }
    END { printf "local grid: largest difference from cs2cs %.3f m\n", m }'
