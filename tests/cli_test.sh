#!/usr/bin/env bash
# End-to-end checks of gkconvert-cli: output lines, messages and exit statuses.
# Usage: cli_test.sh PATH-TO-gkconvert-cli DATA-DIR
set -u
cli=$1
data=$2
work=$(mktemp -d)
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
    fi
}

samples=$'120.406617 33.367734\n120.420391 33.221934\n120.411996 33.232042'

out=$("$cli" "$data/hint-samples.txt" 2>"$work/err"); rc=$?
check "samples: output" "$samples" "$out"
check "samples: exit status" 0 "$rc"
check "samples: no messages" "" "$(cat "$work/err")"

out=$("$cli" "$data/mixed-crlf.txt" 2>"$work/err"); rc=$?
check "rejected line keeps its place" "$samples"$'\n格式错误\n0.0 0.0' "$out"
check "rejected line: exit status" 1 "$rc"
check "rejected line: message names file and line" "$data/mixed-crlf.txt:4: 横坐标不是整数" "$(cat "$work/err")"

out=$(printf '40539189 3677506\r40538402 3678624' | "$cli" 2>/dev/null); rc=$?
check "standard input, CR terminators" $'120.420391 33.221934\n120.411996 33.232042' "$out"
check "standard input: exit status" 0 "$rc"

out=$(printf '39500000 0\n' | "$cli" "$data/hint-samples.txt" - 2>/dev/null)
check "files in turn, - for standard input" "$samples"$'\n117.0 0.0' "$out"

out=$("$cli" "$work/missing.txt" "$data/hint-samples.txt" 2>"$work/err"); rc=$?
check "unreadable file: the others still convert" "$samples" "$out"
check "unreadable file: exit status" 2 "$rc"
check "unreadable file: one message" 1 "$(grep -c "missing.txt" "$work/err")"

"$cli" -o "$work/result.txt" "$data/mixed-crlf.txt" 2>/dev/null; rc=$?
check "-o writes the same lines, each terminated" "$samples"$'\n格式错误\n0.0 0.0\nend' "$(cat "$work/result.txt"; echo end)"
check "-o: exit status" 1 "$rc"

"$cli" -o "$work/no/such/dir/result.txt" "$data/hint-samples.txt" 2>/dev/null; rc=$?
check "-o into a missing folder: exit status" 2 "$rc"

"$cli" --help >"$work/help"; rc=$?
check "--help: exit status" 0 "$rc"
check "--help names -o" 1 "$(grep -c -- '-o FILE' "$work/help")"

# Large enough for the parallel path: line numbers of rejected lines must still be those
# of the whole file.
awk 'BEGIN { for (i = 1; i <= 60000; i++) print (i == 45001 ? "bad" : (40000000 + 500000 + i) " " (3000000 + i)) }' > "$work/big.txt"
"$cli" "$work/big.txt" >"$work/big.out" 2>"$work/err"; rc=$?
check "large list: one result per line" 60000 "$(wc -l < "$work/big.out")"
check "large list: rejected line number" "$work/big.txt:45001: 缺少空格分隔的纵坐标" "$(cat "$work/err")"
check "large list: rejected line in place" "格式错误" "$(sed -n 45001p "$work/big.out")"
check "large list: same as small pieces" "$(head -45000 "$work/big.txt" | "$cli" | tail -1)" "$(sed -n 45000p "$work/big.out")"

# A full disk must fail the run and leave the earlier result file as it was.
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=64k none "$work/full" 2>/dev/null; then
    echo "earlier result" > "$work/full/result.txt"
    "$cli" -o "$work/full/result.txt" "$work/big.txt" 2>/dev/null; rc=$?
    check "full disk: exit status" 2 "$rc"
    check "full disk: earlier file untouched" "earlier result" "$(cat "$work/full/result.txt")"
    umount "$work/full"
else
    echo "SKIP full disk (needs root and tmpfs)"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
