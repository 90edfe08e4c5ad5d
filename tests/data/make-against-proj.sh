#!/usr/bin/env bash
# Writes tests/data/against-proj.gie: points over every 3-degree zone (25-45) and every
# 6-degree zone (13-23), with PROJ's exact inverse transverse Mercator of each, for
# tst_against_proj. Needs cct from proj-bin.
# Usage: tests/data/make-against-proj.sh > tests/data/against-proj.gie
set -euo pipefail
version=$(cct --version 2>&1 | sed -n 's/^cct: Rel\. \([0-9.]*\),.*/\1/p')
cat <<HEADER
# GetLatLon2 against PROJ $version: cct -I +proj=tmerc +ellps=krass +k=1 +x_0=... +lon_0=...
# Made by tests/data/make-against-proj.sh; read by tests/tst_against_proj.cpp.
# Each zone: northings of 2000 to 5900 km, easting offsets 0, half the zone's half-width
# and the whole of it (the edges) on both sides, and 15 random points.
# Columns: width zone x y lon lat tolerance
#   x, y: zoned easting and northing, m; lon, lat: PROJ's result, degrees;
#   tolerance: the largest ground distance allowed between GetLatLon2's result and PROJ's.
HEADER
points() {  # points WIDTH ZONE: "x y" lines of the zone
    awk -v width="$1" -v zone="$2" 'BEGIN {
        srand(width * 100 + zone)
        half = (width == 6 ? 3.0 : 1.5) * atan2(1, 1) / 45
        split("2000000 3000000 4000000 5000000 5900000", norths, " ")
        for (n = 1; n <= 5; n++) {
            edge = int(6378245 * half * cos(norths[n] / 6367558.496858024))
            split(sprintf("%d %d 0 %d %d", -edge, -int(edge / 2), int(edge / 2), edge), offsets, " ")
            for (o = 1; o <= 5; o++) print zone * 1000000 + 500000 + offsets[o], norths[n]
        }
        for (i = 0; i < 15; i++) {
            y = 2000000 + int(rand() * 3900000)
            edge = int(6378245 * half * cos(y / 6367558.496858024))
            print zone * 1000000 + 500000 + int((2 * rand() - 1) * edge), y
        }
    }'
}
for width in 3 6; do
    if [ "$width" = 3 ]; then first=25 last=45 tolerance=0.1mm; else first=13 last=23 tolerance=1mm; fi
    for zone in $(seq "$first" "$last"); do
        meridian=$(( width == 6 ? 6 * zone - 3 : 3 * zone ))
        points "$width" "$zone" | awk '{ print $1, $2, 0, 0 }' |
            cct -I -d 12 +proj=tmerc +ellps=krass +k=1 +x_0=$(( zone * 1000000 + 500000 )) +lon_0=$meridian |
            paste -d ' ' <(points "$width" "$zone") - |
            awk -v width="$width" -v zone="$zone" -v tolerance="$tolerance" '{ print width, zone, $1, $2, $3, $4, tolerance }'
    done
done
