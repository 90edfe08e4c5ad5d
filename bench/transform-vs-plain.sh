#!/usr/bin/env bash
# What the job's vocabulary costs: gkconvert-cli --transform against the same steps written
# plainly (build/bench/plain_transform: std::from_chars, GeographicLib's projection and
# geocentric frames, a seven-parameter Helmert, whole millimetres written as digits), both on
# one core, in one run, the runs interleaved; then a chain in one pass (--transform P
# --to-zone-width 6) against its two passes piped, and their results compared.
# Usage: bench/transform-vs-plain.sh [LINES] [RUNS]   (default 1,000,000 lines, 5 runs;
# build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
runs=${2:-5}
. bench/lib.sh
need_tools time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli=./build/gkconvert-cli
plain=./build/bench/plain_transform
# The first core this shell may use: both programs on it alone.
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')

awk -v n="$lines" 'BEGIN { srand(42); for (i = 0; i < n; i++)
    printf "%.3f %.3f %.3f\n", 40500000 + (rand() - 0.5) * 200000, 2000000 + rand() * 3900000, rand() * 500 }' > "$work/grid.txt"
tx=31.4 ty=-144.3 tz=-74.8 rx=0.1 ry=-0.2 rz=0.814 ppm=-0.38
printf '{"model": "helmert-7", "input": "grid", "from": "beijing1954", "to": "cgcs2000", "convention": "position-vector", "tx": %s, "ty": %s, "tz": %s, "rx": %s, "ry": %s, "rz": %s, "scale_ppm": %s}\n' \
    $tx $ty $tz $rx $ry $rz $ppm > "$work/params.json"
echo "$lines grid lines with heights, Beijing 1954 to CGCS2000 (3-degree zone 40), on core $core, best of $runs"

# fastest NAME COMMAND: runs COMMAND on the core, keeps the best wall time and that run's CPU time.
declare -A wall cpu
fastest() {
    local name=$1; shift
    /usr/bin/time -f "%e %U %S" -o "$work/time" taskset -c "$core" sh -c "$*"
    read -r t u s < "$work/time"
    if [ -z "${wall[$name]:-}" ] || awk -v t="$t" -v b="${wall[$name]}" 'BEGIN { exit !(t < b) }'; then
        wall[$name]=$t
        cpu[$name]=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
    fi
}
for _ in $(seq "$runs"); do
    fastest plain "$plain $tx $ty $tz $rx $ry $rz $ppm < '$work/grid.txt' > '$work/plain.txt'"
    fastest ours "$cli --transform '$work/params.json' '$work/grid.txt' > '$work/ours.txt'"
    fastest chain "$cli --transform '$work/params.json' --to-zone-width 6 '$work/grid.txt' > '$work/chain.txt'"
    fastest first "$cli --transform '$work/params.json' '$work/grid.txt' > '$work/first.txt'"
    fastest second "$cli --datum cgcs2000 --to-zone-width 6 '$work/first.txt' > '$work/second.txt'"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf 'plain steps    %6.2f s wall %6.2f s CPU\n' "${wall[plain]}" "${cpu[plain]}"
printf 'gkconvert-cli  %6.2f s wall %6.2f s CPU   %s x wall, %s x CPU of the plain steps\n' "${wall[ours]}" "${cpu[ours]}" \
    "$(ratio "${wall[ours]}" "${wall[plain]}")" "$(ratio "${cpu[ours]}" "${cpu[plain]}")"
paste -d ' ' "$work/ours.txt" "$work/plain.txt" | awk '
    function abs(x) { return x < 0 ? -x : x }
    { for (k = 1; k <= 3; k++) { d = abs($k - $(k + 3)); m = d > m ? d : m; if (d > 0) c++ } }
    END { printf "largest difference from the plain steps: %.3f m, in %d values (its writer rounds halves away from zero, ours to even on the exact value)\n", m, c }'

two_wall=$(awk -v a="${wall[first]}" -v b="${wall[second]}" 'BEGIN { print a + b }')
two_cpu=$(awk -v a="${cpu[first]}" -v b="${cpu[second]}" 'BEGIN { print a + b }')
printf 'chain, one pass %5.2f s wall %6.2f s CPU   two passes %5.2f s wall %6.2f s CPU (%.2f + %.2f)\n' \
    "${wall[chain]}" "${cpu[chain]}" "$two_wall" "$two_cpu" "${wall[first]}" "${wall[second]}"
if cmp -s "$work/chain.txt" "$work/second.txt"; then
    echo "the chain's lines are the two passes' lines, byte for byte"
else
    echo "the chain's lines differ from the two passes'" >&2
    exit 1
fi
