#!/usr/bin/env bash
# Writes the common points of tests/cli_test.sh: points of Beijing 1954's 3-degree zone
# 40 moved to CGCS2000's by PROJ alone, with the parameters EPSG publishes for Beijing
# 1954 to WGS 84 (3), EPSG:15920 (position vector); to the millimetre, as survey
# results are given.
#   common.txt   twelve common points "name E N h E' N' h'" over some 60 km
#   blunder.txt  the same with 0.600 m added to P5's target northing
#   check.txt    four check points in the same form
#   moved.txt    "E N h" of the check points and PROJ's result for them, unrounded
#   workbook.xlsx  blunder.txt and check.txt as a surveyor's workbook, written by
#                LibreOffice: X before Y, each side's columns named by its datum
#                (X54 ... H2000), the check points marked in a 检核点 column
# Needs cct from proj-bin, and libreoffice-calc for the workbook.
# Usage: tests/data/transform/make-fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
krass="+a=6378245 +rf=298.3"
cgcs="+a=6378137 +rf=298.257222101"
pipeline="+proj=pipeline +step +inv +proj=tmerc +lon_0=120 +x_0=40500000 $krass +step +proj=cart $krass
 +step +proj=helmert +x=31.4 +y=-144.3 +z=-74.8 +rx=0 +ry=0 +rz=0.814 +s=-0.38 +convention=position_vector
 +step +inv +proj=cart $cgcs +step +proj=tmerc +lon_0=120 +x_0=40500000 $cgcs"
sources() {  # sources COUNT SEED: "E N h" lines, scattered over the area
    awk -v count="$1" -v seed="$2" 'BEGIN {
        srand(seed)
        for (i = 0; i < count; i++)
            printf "%.3f %.3f %.3f\n", 40510000 + (i % 4) * 20000 + (rand() - 0.5) * 6000,
                3650000 + int(i / 4) * 25000 + (rand() - 0.5) * 6000, 5 + rand() * 75
    }'
}
pair() {  # pair PREFIX FILE: the points of FILE with PROJ's targets, named
    # shellcheck disable=SC2086
    cct -d 6 $pipeline "$2" | paste -d' ' "$2" - |
        awk -v prefix="$1" '{ printf "%s%d %s %s %s %.3f %.3f %.3f\n", prefix, NR, $1, $2, $3, $4, $5, $6 }'
}
sources 12 3 > sources.tmp
pair P sources.tmp > common.txt
awk '$1 == "P5" { $6 = sprintf("%.3f", $6 + 0.6) } { print }' common.txt > blunder.txt
awk 'BEGIN { srand(9); for (i = 0; i < 4; i++) printf "%.3f %.3f %.3f\n", 40520000 + rand() * 40000, 3660000 + rand() * 40000, 5 + rand() * 75 }' > checks.tmp
pair C checks.tmp > check.txt
# shellcheck disable=SC2086
cct -d 6 $pipeline checks.tmp | paste -d' ' checks.tmp - | awk '{ print $1, $2, $3, $4, $5, $6 }' > moved.txt
rm -f sources.tmp checks.tmp
work=$(mktemp -d)
awk 'BEGIN { print "点号,X54,Y54,H54,X2000,Y2000,H2000,检核点" }
     { printf "%s,%s,%s,%s,%s,%s,%s,%s\n", $1, $3, $2, $4, $6, $5, $7, FILENAME == "check.txt" ? "是" : "" }' \
    blunder.txt check.txt > "$work/workbook.csv"
soffice --headless --infilter=CSV:44,34,76 --convert-to xlsx --outdir "$work" "$work/workbook.csv" >/dev/null
cp "$work/workbook.xlsx" workbook.xlsx
rm -rf "$work"
