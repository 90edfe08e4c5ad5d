#!/usr/bin/env bash
# The Windows CLI under Wine, as on a Chinese Windows (code page 936), against the Linux
# one: the same lines, byte for byte once the Windows side's text is read as GBK and its
# CR LF line ends as LF, in the batch mode, --datum, --forward, --web and --transform,
# input from files and from standard input. Each side reads the same list in its own
# system's encoding.
# Usage: tests/cli_windows.sh LINUX-CLI WINDOWS-CLI DATA-DIR
set -u
linux=$1
windows=$2
data=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/linux" "$work/windows"
cd "$work/linux"
failures=0
export LC_ALL=zh_CN.UTF-8

cat > grid.txt <<'LINES'
40537842 3693672
40539189 3677506 控制点1
40538402 3678624
abc
39500000 0
LINES
printf '120.5 31.2 45 P1\n120.7 31.0 图根2\n116.404 39.915\n' > geo.txt
awk '{ print $2, $3, $4, $1 }' "$data/transform/check.txt" > points.txt
"$linux" --fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector --json \
    -o params.json "$data/transform/blunder.txt" || { echo "FAIL: the fit for --transform"; exit 1; }
for f in grid.txt geo.txt points.txt params.json; do
    iconv -f UTF-8 -t GBK "$f" > "../windows/$f"
done

# same NAME STDIN-FILE ARGUMENTS...: both CLIs in their folders, the same arguments.
same() {
    local name=$1 input=$2
    shift 2
    local ours theirs
    ours=$(cd "$work/linux" && "$linux" "$@" < "$input" 2>&1; echo "exit $?")
    theirs=$(cd "$work/windows" && wine "$windows" "$@" < "$input" 2>&1 | tr -d '\r' | iconv -f GBK -t UTF-8;
             echo "exit ${PIPESTATUS[0]}")
    if [ "$ours" == "$theirs" ] && [ "$(printf '%s\n' "$ours" | wc -l)" -gt 2 ]; then
        echo "PASS: $name"
    else
        echo "FAIL: $name"
        diff <(printf '%s\n' "$ours") <(printf '%s\n' "$theirs") | head -10
        failures=$((failures + 1))
    fi
}

same "batch mode, a file" /dev/null grid.txt
same "batch mode, standard input" grid.txt
same "--datum" /dev/null --datum cgcs2000 grid.txt
same "--datum xian1980, standard input" grid.txt --datum xian1980
same "--forward" geo.txt --datum cgcs2000 --forward
same "--forward --zone-width 6 --dms" /dev/null --datum beijing1954 --forward --zone-width 6 geo.txt
same "--web" geo.txt --web wgs84:bd09
same "--web --dms" /dev/null --web cgcs2000:gcj02 --dms geo.txt
same "--transform" /dev/null --transform params.json points.txt
same "--transform --reverse" points.txt --transform params.json --reverse
if [ $failures -eq 0 ]; then
    echo "CLI under Wine: every mode as on Linux"
else
    echo "CLI under Wine: $failures modes differ"
fi
exit $((failures > 0))
