#!/usr/bin/env bash
# make-list.sh LINES [ZONE]: a list of LINES random grid points on standard output. With
# ZONE (a 3-degree zone number) every point lies in that zone; without, the points are
# spread over every 3- and 6-degree zone of China.
set -euo pipefail
awk -v n="$1" -v zone="${2:-0}" 'BEGIN {
    srand(42)
    for (i = 0; i < n; i++) {
        z = zone ? zone : (rand() < 0.5 ? 25 + int(rand() * 21) : 13 + int(rand() * 11))
        printf "%d %d\n", z * 1000000 + 500000 + int((rand() - 0.5) * 300000), 2000000 + int(rand() * 3900000)
    }
}'
