#!/usr/bin/env bash
# The datum mode of the Windows CLI under Wine against the Linux CLI: 1,000,000 grid lines
# --datum beijing1954, the Windows build on one core, eight and all of them, the Linux
# build on all; wall and CPU time, and how many lines differ from Linux's.
# Usage: bench/wine-datum.sh [LINES]   (needs the Windows test build: scripts/test-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-1000000}
root=$(pwd)
. bench/lib.sh
need_tools time
source scripts/windows/deps.sh
prefix=$(depsPrefix)
build=${GKCONVERT_WINDOWS_TEST_BUILD:-$root/build-windows-tests}
[ -x "$build/gkconvert-cli.exe" ] || { echo "no Windows build in $build (scripts/test-windows.sh makes it)" >&2; exit 3; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$build/wine WINEDEBUG=-all
dlls=""
for d in "$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib; do dlls+="$(winepath -w "$d");"; done
export WINEPATH=$dlls
awk -v n="$lines" 'BEGIN { srand(42); for (i = 0; i < n; i++) printf "%.3f %.3f\n", 39400000 + rand() * 200000, 3000000 + rand() * 1000000 }' > "$work/in.txt"
wine "$build/gkconvert-cli.exe" --help > /dev/null 2>&1  # Wine's start, once
cores=$(nproc)
show() { printf '%-32s %6.2f s wall %6.2f s CPU\n' "$1" $2 $3; }
show "Linux, $cores cores" $(best sh -c "./build/gkconvert-cli --datum beijing1954 '$work/in.txt' > '$work/linux.txt'")
for c in 0 0-7 "0-$((cores - 1))"; do
    show "Windows under Wine, cores $c" $(best taskset -c "$c" sh -c "wine '$build/gkconvert-cli.exe' --datum beijing1954 '$work/in.txt' > '$work/wine.txt' 2>/dev/null")
done
echo "lines differing from Linux's: $(tr -d '\r' < "$work/wine.txt" | diff - "$work/linux.txt" | grep -c '^<' || true)"
