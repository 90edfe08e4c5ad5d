#!/usr/bin/env bash
# Makes shift.gsb, the tests' NTv2 grid, with GDAL: 117.5°-118.5°E, 31.5°-32.5°N in
# 0.25° cells, every cell +1″ north and +2″ east (NTv2 holds seconds, its longitude
# shift positive west). Kept in the tree: the Windows build's GDAL has no NTv2 driver.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for band in 1 -2 0; do
    row="$band $band $band $band $band"
    printf 'ncols 5\nnrows 5\nxllcorner 117.375\nyllcorner 31.375\ncellsize 0.25\n%s\n%s\n%s\n%s\n%s\n' \
        "$row" "$row" "$row" "$row" "$row" > "$work/b$band.asc"
done
gdalbuildvrt -q -separate "$work/s.vrt" "$work/b1.asc" "$work/b-2.asc" "$work/b0.asc" "$work/b0.asc"
rm -f shift.gsb
gdal_translate -q -of NTv2 -ot Float32 -a_srs EPSG:4326 "$work/s.vrt" shift.gsb
