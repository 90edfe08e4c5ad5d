#!/usr/bin/env bash
# How long each source file takes to compile on its own in a Release build, one at a time
# (-j1, so that no unit shares the machine), the slowest first; fails when any takes
# longer than LIMIT seconds. The build goes to a scratch folder and is thrown away.
# Usage: bench/compile-times.sh [LIMIT] [SHOWN]   (default 40 s, the 15 slowest shown)
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-40}
shown=${2:-15}
. bench/lib.sh
need_tools time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The compiler launcher: times every compilation into one log.
cat > "$work/timed" <<EOF
#!/bin/sh
exec /usr/bin/time -a -o "$work/times" -f "%e %C" "\$@"
EOF
chmod +x "$work/timed"
cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER="$work/timed" >/dev/null
cmake --build "$work/build" -j1 >/dev/null

# One line per unit: seconds and the source file compiled.
awk '{ for (i = 2; i <= NF; i++) if ($i == "-c") { print $1, $(i + 1); break } }' "$work/times" \
    | sed "s| $PWD/| |" | sort -rn > "$work/units"
echo "$(wc -l < "$work/units") units, Release, one at a time; the slowest:"
head -n "$shown" "$work/units" | awk '{ printf "  %6.1f s  %s\n", $1, $2 }'
awk -v limit="$limit" '$1 > limit { over++ } END { exit over > 0 }' "$work/units" || {
    echo "units over $limit s:" >&2
    awk -v limit="$limit" '$1 > limit' "$work/units" >&2
    exit 1
}
echo "every unit under $limit s"
