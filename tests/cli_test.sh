#!/usr/bin/env bash
# End-to-end checks of gkconvert-cli: output lines, messages and exit statuses, bad and
# endless inputs, and what becomes of an earlier result file.
# Usage: cli_test.sh PATH-TO-gkconvert-cli DATA-DIR PATH-TO-stream_gen
set -u
cli=$(readlink -f "$1")
data=$2
gen=$(readlink -f "$3")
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

"$cli" -o "$work/no/such/dir/result.txt" "$data/hint-samples.txt" 2>"$work/err"; rc=$?
check "-o into a missing folder: exit status" 2 "$rc"
check "-o into a missing folder: the reason in Chinese" 1 "$(grep -c '文件夹不存在' "$work/err")"

"$cli" --help >"$work/help"; rc=$?
check "--help: exit status" 0 "$rc"
check "--help names -o and --" 2 "$(grep -cE -- '^  -o FILE|^  --  ' "$work/help")"

# Options as other filters take them.
out=$(printf '40539189 3677506\n' | "$cli" -o - 2>/dev/null)
check "-o - is standard output" "120.420391 33.221934" "$out"
"$cli" -o '' "$data/hint-samples.txt" 2>"$work/err"; rc=$?
check "-o '': exit status" 2 "$rc"
check "-o '': says why" 1 "$(grep -c '文件名为空' "$work/err")"
"$cli" -o "$work/a" -o "$work/b" "$data/hint-samples.txt" 2>/dev/null; rc=$?
check "a second -o: exit status" 2 "$rc"
check "a second -o writes nothing" "" "$(ls "$work/a" "$work/b" 2>/dev/null)"
cp "$data/hint-samples.txt" "$work/-o"
out=$(cd "$work" && "$cli" -- -o 2>/dev/null)
check "-- ends the options" "$samples" "$out"
printf '40539189 3677506\n' | "$cli" >&- 2>"$work/err"; rc=$?
check "closed standard output: exit status" 2 "$rc"
check "closed standard output: says so" 1 "$(grep -c '标准输出已关闭' "$work/err")"
"$cli" <&- >/dev/null 2>"$work/err"; rc=$?
check "closed standard input: exit status" 2 "$rc"
check "closed standard input: says so" 1 "$(grep -c '标准输入已关闭' "$work/err")"

# Three datums and both directions; the expected values are PROJ 9.1.1's (cct).
out=$(printf '40539189 3677506 P1 12.5\n' | "$cli" --datum cgcs2000 --epsg 2>&1)
check "datum mode: CGCS2000, EPSG code, the rest kept" "120.420400481 33.222522558 EPSG:4528 P1 12.5" "$out"
out=$(printf '40539189 3677506\n' | "$cli" --datum xian1980 --dms)
check "datum mode: Xi'an 1980 in 度分秒" "120°25′13.44075″ 33°13′21.02557″" "$out"
printf '40539189.125 3677506.5 A\n41500000 3000000 B\n26574309 1006114 C\n' > "$work/grid.txt"
"$cli" --datum beijing1954 "$work/grid.txt" | "$cli" --datum beijing1954 --forward --zone-width 3 > "$work/back.txt"
check "datum mode: forward output fed to the inverse gives the input back" \
    $'40539189.125 3677506.500 A\n41500000.000 3000000.000 B\n26574309.000 1006114.000 C' "$(cat "$work/back.txt")"
out=$(printf '40700000 3677506\n3677506 40539189\n120,5 33,2\n' | "$cli" --datum beijing1954 2>"$work/err"); rc=$?
check "datum mode: a point outside its zone is converted" "122.144823991 33.204155816" "$(echo "$out" | head -1)"
check "datum mode: bad lines keep their place" $'格式错误\n格式错误' "$(echo "$out" | tail -2)"
check "datum mode: exit status" 1 "$rc"
check "datum mode: outside its zone, noted" 1 "$(grep -c '<标准输入>:1: 超出本带范围' "$work/err")"
check "datum mode: swapped axes, noted" 1 "$(grep -c '<标准输入>:2: .*横纵坐标可能颠倒' "$work/err")"
check "datum mode: decimal commas refused" 1 "$(grep -c '<标准输入>:3: 坐标中有逗号' "$work/err")"
for options in "--dms" "--datum beijing1954 --zone 24" "--datum wgs84" "--datum cgcs2000 --zone-width 4 --forward"; do
    "$cli" $options < /dev/null 2>/dev/null; rc=$?
    check "bad options $options: exit status" 2 "$rc"
done
check "--help shows an example of each datum mode" 5 "$(grep -c '| gkconvert-cli --datum' "$work/help")"

# Local grids; the expected values are cct's with +proj=tmerc +ellps=GRS80 and the same
# parameters.
out=$(printf '120.5 31.2 45 P1\n120.7 31.0\n' | "$cli" --datum cgcs2000 --forward --central-meridian 120°30′ --deformation 2>"$work/err"); rc=$?
check "local grid: forward, deformation, the rest kept" $'500000.000 3453148.560 -7.07 45 P1\n519100.871 3430991.493 4.50' "$out"
check "local grid: exit status" 0 "$rc"
out=$(printf '%s\n' "$out" | cut -d' ' -f1,2 | "$cli" --datum cgcs2000 --central-meridian 120.5 \
    | "$cli" --datum cgcs2000 --forward --central-meridian 120.5)
check "local grid: inverse and forward give the grid back" $'500000.000 3453148.560\n519100.871 3430991.493' "$out"
out=$(printf '120.5 31.2 45\n' | "$cli" --datum cgcs2000 --forward --central-meridian 120.5 --projection-height 45 \
    --reference-latitude 31.2 --false-easting 50000 --false-northing -3000000 --deformation)
check "local grid: projection height cancels the deformation at the site" "50000.000 453172.962 0.00 45" "$out"
out=$(printf '120.5 31.2 0\n123.5 31.2 0\n' | "$cli" --datum cgcs2000 --forward --central-meridian 120.5 --deformation 2>&1 >/dev/null)
check "local grid: deformation beyond 25 mm/km named" "<标准输入>:2: 长度变形超过 ±25 mm/km" "$out"
printf '40539189 3677506\n' | "$cli" --datum cgcs2000 --central-meridian 120.5 >/dev/null 2>"$work/err"
check "local grid: a zoned easting is noted" 1 "$(grep -c '像是带带号的国家坐标' "$work/err")"
for form in "" "--angles dd.mmss"; do
    # shellcheck disable=SC2086
    printf '117 15 30.5 31 50 20\n117.25 31.5 30 P1\n' | "$cli" --datum cgcs2000 --forward $form >/dev/null 2>"$work/err"; rc=$?
    check "forward $form: degrees, minutes and seconds parted by spaces are named" "0 1 0" \
        "$rc $(grep -c '^<标准输入>:1: 像是用空格分开的度分秒' "$work/err") $(grep -c ':2:' "$work/err")"
done
out=$(printf '3677506 40539189\n24539189 3677506\n' | "$cli" 2>"$work/err"); rc=$?
check "batch lines: a swapped pair keeps its 0.0 0.0 and is named" $'0 0.0 0.0\n0.0 0.0\n<标准输入>:1: 横纵坐标可能颠倒' \
    "$rc $out"$'\n'"$(cat "$work/err")"
out=$(printf '39539189 3677506\n539189 3677506\n' | "$cli" --datum cgcs2000 --zone 40 2>"$work/err"); rc=$?
check "a zone given beside an easting's own: converted in its own" "0 117.42" "$rc $(head -1 <<< "$out" | cut -c1-6)"
check "a zone given beside an easting's own: noted" "<标准输入>:1: 带号与横坐标不符" "$(cat "$work/err")"
for options in "--datum cgcs2000 --scale 1.0001" "--datum cgcs2000 --central-meridian 120 --zone 40" \
    "--datum cgcs2000 --central-meridian 120 --epsg" "--datum cgcs2000 --central-meridian 120 --projection-height 40" \
    "--datum cgcs2000 --central-meridian 120 --scale 1 --projection-height 40 --reference-latitude 30" \
    "--datum cgcs2000 --central-meridian 120°61′" "--datum cgcs2000 --central-meridian 120 --scale x" \
    "--datum cgcs2000 --datum xian1980" "--datum cgcs2000 --zone 40 --zone 41" "--datum cgcs2000 --dms --dms" \
    "--datum cgcs2000 --central-meridian 120 --central-meridian 121"; do
    "$cli" $options < /dev/null 2>"$work/err"; rc=$?
    check "bad options $options: exit status" 2 "$rc"
    check "bad options $options: a message" 1 "$(wc -l < "$work/err")"
done

# Web-map coordinates; the expected values are gcoord 1.0.8's (npm).
out=$(printf '116.404 39.915 P1\n116°24′14.4″ 39°54′54″\n2.3522 48.8566\nabc 1\n' | "$cli" --web wgs84:gcj02 2>"$work/err"); rc=$?
check "web: WGS84 to GCJ-02, names kept, 度分秒 read, outside China unchanged, bad lines in place" \
    $'116.410244499 39.916404282 P1\n116.410244499 39.916404282\n2.352200000 48.856600000\n格式错误' "$out"
check "web: exit status" 1 "$rc"
out=$(printf '116.41662724378733 39.922699552216216 P1\n' | "$cli" --web bd09:cgcs2000)
check "web: BD-09 back to CGCS2000 exactly" "116.404000000 39.915000000 P1" "$out"
out=$(printf '116.404 39.915\n' | "$cli" --web wgs84:bd09 --dms)
check "web: 度分秒 out" "116°24′59.85808″ 39°55′21.71839″" "$out"
for options in "--web wgs84" "--web wgs84:gcj" "--web wgs84:gcj02 --datum cgcs2000" "--web wgs84:gcj02 --forward" \
    "--web wgs84:gcj02 --web gcj02:bd09"; do
    "$cli" $options < /dev/null 2>/dev/null; rc=$?
    check "bad options $options: exit status" 2 "$rc"
done

# The datum modes' edges: no number that no zone can hold, and the usual slips named.
out=$(printf -- '-150 0\n0 0\n-120.42 33.22\n126.6 33\n125 33\n' | "$cli" --datum cgcs2000 --forward --zone 40 2>"$work/err"); rc=$?
check "forward: points no zone 40 easting can hold are rejected" $'格式错误\n格式错误\n格式错误\n格式错误' "$(echo "$out" | head -4)"
check "forward: 466 km east still converts" "40\$" "$(echo "$out" | tail -1 | cut -c1-2)\$"
check "forward: rejection exit status" 1 "$rc"
check "forward: rejections say why" 4 "$(grep -c '横坐标超出本带的 1000 km' "$work/err")"
out=$(printf -- '-40500000 3677506\n' | "$cli" --datum cgcs2000 --zone 40 2>"$work/err")
check "inverse: a negative easting is rejected" "格式错误" "$out"
check "inverse: and says why" 1 "$(grep -c '横坐标为负数' "$work/err")"
out=$(printf '40539189,3677506 P1\n40539189, 3677506 P2\n' | "$cli" --datum cgcs2000)
check "E,N name lines" $'120.420400481 33.222522558 P1\n120.420400481 33.222522558 P2' "$out"
out=$(printf '120.420400481,33.222522558 P1\n' | "$cli" --datum cgcs2000 --forward)
check "lon,lat name lines" "40539189.000 3677506.000 P1" "$out"
printf '33.2 120.4\n' | "$cli" --datum cgcs2000 --forward 2>"$work/err" >/dev/null
check "forward: a swapped pair is named beside its rejection" 1 "$(grep -c '纬度超出 ±90°；横纵坐标可能颠倒' "$work/err")"
out=$(printf '500000 -0.0000001\n' | "$cli" --datum cgcs2000 --zone 39)
check "no -0 is written" "117.000000000 0.000000000" "$out"
out=$(printf '119.9999999999 -0.0000000001\n' | "$cli" --datum cgcs2000 --forward)
check "no -0.000 is written" "40500000.000 0.000" "$out"
printf '40539189.125 3677506.5 A\n40612345.678 3412345.001 B\n' > "$work/mm.txt"
out=$("$cli" --datum cgcs2000 --dms "$work/mm.txt" | "$cli" --datum cgcs2000 --forward --zone 40)
check "度分秒 round trip keeps the millimetre" $'40539189.125 3677506.500 A\n40612345.678 3412345.001 B' "$out"

# An earlier result is kept whenever the run does not complete.
echo "earlier result" > "$work/prev.txt"
chmod 640 "$work/prev.txt"
"$cli" -o "$work/prev.txt" "$work/nosuch.txt" 2>/dev/null; rc=$?
check "missing input with -o: exit status" 2 "$rc"
check "missing input with -o: earlier file kept" "earlier result" "$(cat "$work/prev.txt")"
"$cli" -o "$work/prev.txt" "$data/hint-samples.txt"; rc=$?
check "complete run replaces it" "$samples" "$(cat "$work/prev.txt")"
check "and keeps its permissions" 640 "$(stat -c %a "$work/prev.txt")"

# Devices are written, never replaced.
"$cli" -o /dev/null "$data/hint-samples.txt"; rc=$?
check "-o /dev/null: exit status" 0 "$rc"
check "-o /dev/null: still a device" "character special file" "$(stat -c %F /dev/null)"
out=$("$cli" -o /dev/stdout "$data/hint-samples.txt")
check "-o /dev/stdout goes to standard output" "$samples" "$out"
if [ "$(id -u)" = 0 ] && mknod "$work/null" c 1 3 2>/dev/null; then
    "$cli" -o "$work/null" "$data/hint-samples.txt"; rc=$?
    check "-o onto a device node: exit status" 0 "$rc"
    check "-o onto a device node: still a device" "character special file" "$(stat -c %F "$work/null")"
else
    echo "SKIP device node (mknod needs root)"
fi

# Lines that are not text, or far too long, or no point of the ellipsoid, keep their
# place; messages name them with the byte offset.
printf '40539189 3677506\n4053\xff 1\n40500000 99999999\n40539000 10000000\n%5000s\n40538402 3678624\n' x \
    > "$work/bad.txt"
out=$("$cli" "$work/bad.txt" 2>"$work/err"); rc=$?
check "bad lines keep their place" $'120.420391 33.221934\n格式错误\n格式错误\n格式错误\n格式错误\n120.411996 33.232042' "$out"
check "bad lines: exit status" 1 "$rc"
check "not text: line and byte offset" 1 "$(grep -c "bad.txt:2: 不是系统默认编码（UTF-8）的文本（字节偏移 21）" "$work/err")"
check "northing beyond the quadrant" 1 "$(grep -c 'bad.txt:3: 纵坐标超出子午线象限' "$work/err")"
check "result beyond the ellipsoid" 1 "$(grep -c 'bad.txt:4: 换算结果超出经纬度范围' "$work/err")"
check "line too long" 1 "$(grep -c 'bad.txt:5: 行过长' "$work/err")"

# Many bad lines: the first 100 named, then the count; not one message per line.
"$gen" repeat "" 1000000 | "$cli" >"$work/empty.out" 2>"$work/err"; rc=$?
check "a million empty lines: one result each" 1000000 "$(wc -l < "$work/empty.out")"
check "a million empty lines: 100 messages and a count" 101 "$(wc -l < "$work/err")"
check "a million empty lines: the count" 1 "$(grep -c '共 1000000 行格式错误' "$work/err")"

# Large enough for several blocks and threads: line numbers are those of the whole file.
awk 'BEGIN { for (i = 1; i <= 300000; i++) print (i == 245001 ? "bad" : (40000000 + 500000 + i % 100000) " " (3000000 + i)) }' > "$work/big.txt"
"$cli" "$work/big.txt" >"$work/big.out" 2>"$work/err"; rc=$?
check "large list: one result per line" 300000 "$(wc -l < "$work/big.out")"
check "large list: rejected line number" "$work/big.txt:245001: 缺少空格分隔的纵坐标" "$(cat "$work/err")"
check "large list: rejected line in place" "格式错误" "$(sed -n 245001p "$work/big.out")"
check "large list: same as small pieces" "$(sed -n 245000p "$work/big.txt" | "$cli")" "$(sed -n 245000p "$work/big.out")"

# A file rewritten while it is read: a message and exit 2, never a signal. The reader
# of the output holds the run still (a full pipe) until the file is cut short.
"$gen" repeat "40539189 3677506" 3000000 > "$work/changing.txt"
"$cli" "$work/changing.txt" 2>"$work/err" | { head -c 1 >/dev/null; truncate -s 1000 "$work/changing.txt"; cat >/dev/null; }
rc=${PIPESTATUS[0]}
check "input cut short while read: exit status" 2 "$rc"
check "input cut short while read: says so" 1 "$(grep -c 'changing.txt: 无法读取文件：文件在读取过程中被改动' "$work/err")"
echo "earlier result" > "$work/kept.txt"
"$cli" -o "$work/kept.txt" "$data/hint-samples.txt" - < "$work" 2>"$work/err"; rc=$?
check "input failing while read, with -o: exit status" 2 "$rc"
check "input failing while read, with -o: earlier file kept" "earlier result" "$(cat "$work/kept.txt")"

# Past 2 GiB and 4 GiB through a pipe, with lines of 64 MiB and one of 1.1 GiB: every
# line accounted for, the offsets exact, memory a few blocks.
"$gen" huge | "$cli" 2>"$work/err" >"$work/huge.out"; rc=$?
check "past 4 GiB: exit status" 1 "$rc"
check "past 4 GiB: one result per line" 143 "$(wc -l < "$work/huge.out")"
check "past 4 GiB: lines in order" $'120.420391 33.221934\n格式错误' "$(head -2 "$work/huge.out")"
check "past 4 GiB: the last lines" $'格式错误\n120.411996 33.232042\n格式错误' "$(tail -3 "$work/huge.out")"
offset=$(( 70 * (17 + (64 << 20) + 1) ))
check "past 4 GiB: the byte offset" 1 "$(grep -c "<标准输入>:141: 不是系统默认编码（UTF-8）的文本（字节偏移 $offset）" "$work/err")"
check "past 4 GiB: the endless line" 1 "$(grep -c '<标准输入>:143: 行过长' "$work/err")"

# Transformations: common points made by PROJ from published parameters
# (data/transform/make-fixtures.sh), a blunder among them, check points, the parameter
# file read back, and its pipeline run by cct on the same lines.
tf="$data/transform"
fit=(--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector)
out=$("$cli" "${fit[@]}" --check "$tf/check.txt" "$tf/blunder.txt" 2>"$work/err"); rc=$?
check "fit: exit status" 0 "$rc"
check "fit: no messages" "" "$(cat "$work/err")"
check "fit: the blunder set aside" 1 "$(grep -cE '^P5	.*	剔除（粗差）$' <<< "$out")"
check "fit: the others in the fit" 11 "$(grep -cE '	参与$' <<< "$out")"
check "fit: the check points" 4 "$(grep -cE '^C[1-4]	.*	检核点$' <<< "$out")"
check "fit: external accuracy" 1 "$(grep -c '^外符合精度（4 个检核点）' <<< "$out")"
# The same points in a surveyor's workbook (LibreOffice's XLSX): X before Y, the sides
# named X54 ... H2000, the check points in a 检核点 column; the same report.
book=$("$cli" "${fit[@]}" "$tf/workbook.xlsx" 2>"$work/err"); rc=$?
check "fit a workbook: exit status" 0 "$rc"
check "fit a workbook: the lines' report" "$(sed -n '/^模型/,$p' <<< "$out")" "$(sed -n '/^模型/,$p' <<< "$book")"
"$cli" "${fit[@]}" --json -o "$work/params.json" "$tf/blunder.txt"; rc=$?
check "fit --json -o: exit status" 0 "$rc"
check "fit --json: the model and the blunder" 2 "$(grep -cE '"model": "helmert-7"|"set_aside": true' "$work/params.json")"
check "fit --json: a standard error for every parameter" "rx ry rz scale_ppm tx ty tz" \
    "$(sed -n '/"standard_errors": {/,/}/p' "$work/params.json" | sed -n 's/^ *"\([a-z_]*\)": [0-9.e-]*[1-9][0-9.e-]*,\{0,1\}$/\1/p' | sort | tr '\n' ' ' | sed 's/ $//')"
check "fit: the report gives them as ±" 7 "$(grep -cE '^(t[xyz]|r[xyz]|s ) = -?[0-9.]+ ± [0-9.]+' <<< "$out")"
# The report to sign: every point with its residuals, the blunder set aside and sigma0,
# in a PDF (Chinese fonts embedded, the plot drawn) and a workbook of a row per point.
signed=(--project "大丰区控制网改算" --organization "某测绘院" --limit 0.05)
for form in pdf xlsx txt; do
    "$cli" "${fit[@]}" "${signed[@]}" --check "$tf/check.txt" --report "$work/report.$form" "$tf/blunder.txt" > /dev/null 2>"$work/err"; rc=$?
    check "--report .$form: written, nothing on standard error" "0 " "$rc $(cat "$work/err")"
done
pdftotext -layout "$work/report.pdf" - | tr -d '\f' > "$work/report-pdf.txt"
# What a report to sign holds beside the fit, in the PDF and the text alike.
for part in '项目：大丰区控制网改算' '单位：某测绘院' '公共点文件：blunder.txt' '检核点文件：check.txt' \
            '源：北京1954 高斯-克吕格投影 3°带第 40 带（中央子午线 120°）' '目标：CGCS2000 高斯-克吕格投影 3°带第 40 带' \
            '限差 0.0500 m：外符合精度 0.0005 m，合格' '转换点的预计精度（点位）：平均 0.0002 m，最大 0.0002 m' \
            '公共点 12 个：参与计算 11 个，剔除 1 个（粗差 1 个，用户排除 0 个）' 'P5：粗差（统计量 1037150.75 > 临界值 7.67）' \
            '检核点 4 个：C1、C2、C3、C4' '计算：' '检查：' '日期：'; do
    check "the report to sign holds: $part" "1 1" "$(grep -cF "$part" "$work/report-pdf.txt" | sed 's/^[1-9][0-9]*$/1/') $(grep -cF "$part" "$work/report.txt" | sed 's/^[1-9][0-9]*$/1/')"
done
check "the PDF report numbers its pages" "第1页共2页 第2页共2页" "$(grep -oE '第 ?[0-9] ?页 ?共 ?[0-9] ?页' "$work/report-pdf.txt" | tr -d ' ' | tr '\n' ' ' | sed 's/ $//')"
out=$("$cli" "${fit[@]}" --limit 0.0001 --check "$tf/check.txt" "$tf/blunder.txt" 2>/dev/null | grep '^限差')
check "a limit the check points miss" "限差 0.0001 m：外符合精度 0.0005 m，不合格" "$out"
out=$("$cli" "${fit[@]}" --limit 0.05 "$tf/blunder.txt" 2>/dev/null | grep '^限差')
check "a limit without check points" "限差 0.0500 m：没有检核点，未作评定" "$out"
"$cli" "${fit[@]}" --limit -1 "$tf/blunder.txt" >/dev/null 2>"$work/err"; rc=$?
check "a limit that is no length is refused" 21 "$rc$(grep -c -- '--limit -1 应为正数' "$work/err")"
# A height surface's report: its plane system and height datum, its accuracy as 高程.
awk 'BEGIN { for (i = 0; i < 12; i++) printf "B%d %.3f %.3f %.3f %.3f\n", i, 40530000 + 4000 * (i % 4), 3670000 + 5000 * int(i / 4), 30 + i, 20 + i - 0.0005 * 4000 * (i % 4) }' > "$work/benchmarks.txt"
"$cli" --fit height-plane --report "$work/surface-report.txt" "$work/benchmarks.txt" > /dev/null 2>&1; rc=$?
check "height surface report: systems, height datum, 高程" "0 1 1 1" \
    "$rc $(grep -c '^平面：北京1954 高斯-克吕格投影 3°带第 40 带' "$work/surface-report.txt") $(grep -c '^高程：大地高 h → 正常高 H（1985国家高程基准）' "$work/surface-report.txt") $(grep -c '^内符合精度：高程 ' "$work/surface-report.txt")"

# An output that names an input, or the other output, is refused before anything is
# written (exit 2), by the file's identity: "./", links and other paths to it count.
mkdir -p "$work/clash"
cp "$tf/blunder.txt" "$work/clash/common.txt"; cp "$tf/check.txt" "$work/clash/check.txt"
cp "$data/hint-samples.txt" "$work/clash/list.txt"; ln -sf list.txt "$work/clash/link.txt"
cp "$work/params.json" "$work/clash/params.json"; echo "earlier report" > "$work/clash/r.pdf"
printf '{"name": "工地", "datum": "cgcs2000", "central_meridian": 120, "scale": 1, "false_easting": 50000}' > "$work/clash/site.json"
sums=$(cd "$work/clash" && md5sum common.txt check.txt list.txt params.json r.pdf site.json)
while IFS='|' read -r name args; do
    # shellcheck disable=SC2086
    (cd "$work/clash" && "$cli" $args > /dev/null 2>"$work/err"); rc=$?
    check "output clash, $name: refused" "2 1" "$rc $(grep -cE '不能再作输出|同一个文件' "$work/err")"
done <<'CASES'
the report is the common points|--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --report common.txt common.txt
the report is the check points|--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --check check.txt --report ./check.txt common.txt
-o is the parameter file|--transform params.json -o params.json list.txt
-o is the list, through ./|-o ./list.txt list.txt
-o is a link to the list|-o link.txt list.txt
-o is the target grid|--datum cgcs2000 --to-grid site.json -o site.json list.txt
-o and --report are one file|--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 -o r.pdf --report ./r.pdf common.txt
CASES
"$cli" "${fit[@]}" "$tf/blunder.txt" >&- 2>"$work/err"; rc=$?
check "fit, closed standard output: refused" "2 1" "$rc $(grep -c '标准输出已关闭' "$work/err")"
check "output clash: every input and earlier file as it was" "$sums" \
    "$(cd "$work/clash" && md5sum common.txt check.txt list.txt params.json r.pdf site.json)"
check "--report pdf: every point, the blunder set aside, sigma0, the sign of the residuals" "16 1 1 1" \
    "$(grep -cE '^(P[0-9]+|C[0-9]) +-?[0-9]' "$work/report-pdf.txt") $(grep -c 'P5 .*剔除（粗差）' "$work/report-pdf.txt") $(grep -c 'σ₀ = 0.0003 m' "$work/report-pdf.txt") $(grep -c '残差 = 目标 − 转换值' "$work/report-pdf.txt")"
check "--report pdf: its fonts embedded" "" "$(pdffonts "$work/report.pdf" | awk 'NR > 2 && $(NF - 4) != "yes"')"
check "--report pdf: the numbers of the text report" "" \
    "$(grep -E '^(t[xyz]|r[xyz]|s ) = ' "$work/report.txt" | tr -s ' ' | while read -r line; do tr -s ' ' < "$work/report-pdf.txt" | grep -qF "$line" || echo "$line"; done)"
ogrinfo -q -al "$work/report.xlsx" > "$work/report-xlsx.txt"
check "--report xlsx: a row per point, numbers as numbers" "16 1 16" \
    "$(grep -c '点名 (String) = ' "$work/report-xlsx.txt") $(grep -c '状态 (String) = 剔除（粗差）' "$work/report-xlsx.txt") $(grep -c 'ΔE (Real) = ' "$work/report-xlsx.txt")"
check "--report xlsx: each parameter and its standard error in cells of their own" "7 7 tx 31.434" \
    "$(grep -c '  数值 (Real) = ' "$work/report-xlsx.txt") $(grep -c '  中误差 (Real) = ' "$work/report-xlsx.txt") $(grep -A1 '  参数 (String) = tx' "$work/report-xlsx.txt" | sed -n 's/.*参数 (String) = \(.*\)/\1/p; s/.*数值 (Real) = \([0-9.]\{6\}\).*/\1/p' | tr '\n' ' ' | sed 's/ $//')"
"$cli" "${fit[@]}" --report "$work/report.doc" "$tf/blunder.txt" >/dev/null 2>"$work/err"; rc=$?
check "--report: another suffix is refused" 21 "$rc$(grep -c '应为 .pdf、.xlsx 或 .txt' "$work/err")"
"$cli" "${fit[@]}" --report "$work/no/such/report.pdf" "$tf/blunder.txt" >/dev/null 2>"$work/err"; rc=$?
check "--report: an unwritable report fails the run" 21 "$rc$(grep -c '无法写入报告' "$work/err")"
cut -d' ' -f1-3 "$tf/moved.txt" > "$work/check-sources.txt"
"$cli" --transform "$work/params.json" "$work/check-sources.txt" > "$work/moved.txt"; rc=$?
check "transform: exit status" 0 "$rc"
# Within 2 cm of PROJ's truth: the points carry millimetres, the fit spans 60 km.
check "transform: the check points land on PROJ's truth" "" "$(paste -d' ' "$tf/moved.txt" "$work/moved.txt" |
    awk '{ d = sqrt(($4 - $7) ^ 2 + ($5 - $8) ^ 2); if (d > 0.02 || ($6 - $9) ^ 2 > 0.0004) print NR, d }')"
# --heights keep: the plane where transformed puts it, the heights as they were written.
sed 's/$/0/' "$work/check-sources.txt" > "$work/levelled.txt"
"$cli" --transform "$work/params.json" --heights keep "$work/levelled.txt" > "$work/kept.txt"; rc=$?
check "--heights keep: the plane as transformed, every height as written" "0 $(wc -l < "$work/moved.txt") " \
    "$rc $(wc -l < "$work/kept.txt") $(diff <(cut -d' ' -f1-2 "$work/moved.txt") <(cut -d' ' -f1-2 "$work/kept.txt");
           diff <(cut -d' ' -f3 "$work/levelled.txt") <(cut -d' ' -f3 "$work/kept.txt"))"
# Fitted on levelled heights, the file says so, and its application keeps them unless told.
"$cli" "${fit[@]}" --heights keep --json -o "$work/keep.json" "$tf/blunder.txt"; rc=$?
check "fit --heights keep: the file records it" "0 1" "$rc $(grep -c '"heights": "keep"' "$work/keep.json")"
"$cli" --transform "$work/keep.json" "$work/levelled.txt" > "$work/kept-by-file.txt"; rc=$?
check "transform: the file's heights kept" "0 " "$rc $(diff <(cut -d' ' -f3 "$work/levelled.txt") <(cut -d' ' -f3 "$work/kept-by-file.txt"))"
check "fit --heights keep: the report says so, and tests no height" "1 0" \
    "$("$cli" "${fit[@]}" --heights keep "$tf/blunder.txt" | grep -c '高程：正常高（1985国家高程基准），保持不变') $("$cli" "${fit[@]}" --heights keep "$tf/blunder.txt" | grep -c '，高程 ')"
# A height surface after the transformation: zeta = 10 m + 0.5 m/km eastwards, so
# H = h - zeta at the result's place.
printf '{"model": "height-plane", "origin": [40539189, 3677506], "coefficients": [10, 0.5, 0]}' > "$work/surface.json"
"$cli" --transform "$work/params.json" --height-surface "$work/surface.json" "$work/check-sources.txt" > "$work/levelled-out.txt"; rc=$?
check "--height-surface: the heights levelled at the results' places" "0 " "$rc $(paste -d' ' "$work/moved.txt" "$work/levelled-out.txt" |
    awk '{ zeta = 10 + 0.5 * ($4 - 40539189) / 1000; if (($1 - $4) ^ 2 + ($2 - $5) ^ 2 > 0 || ($3 - zeta - $6) ^ 2 > 1.21e-6) print NR }')"
printf '{"model": "similarity-4", "dx": 1, "dy": 2, "scale_ppm": 0, "rotation": 0}' > "$work/plane4.json"
for refused in "--heights keep|$work/plane4.json|只用于 helmert-7 和 translation-3" \
               "--height-surface $work/params.json|$work/params.json|不是高程拟合的参数文件" \
               "--heights keep --height-surface $work/surface.json|$work/params.json|不能与 --heights keep 同用" \
               "--heights level|$work/params.json|应为 transformed 或 keep"; do
    IFS='|' read -r extra params expected <<< "$refused"
    # shellcheck disable=SC2086
    echo "1 2 3" | "$cli" --transform "$params" $extra >/dev/null 2>"$work/err"; rc=$?
    check "heights refused: $extra" 21 "$rc$(grep -c -- "$expected" "$work/err")"
done
pipeline=$(sed -n 's/^ *"proj": "\(.*\)",\{0,1\}$/\1/p' "$work/params.json")
# shellcheck disable=SC2086
cct -d 6 $pipeline "$work/check-sources.txt" > "$work/cct.txt"; rc=$?
check "cct runs the exported pipeline" 0 "$rc"
check "cct agrees with --transform to the millimetre" "" "$(paste -d' ' "$work/cct.txt" "$work/moved.txt" |
    awk '{ if (($1 - $5) ^ 2 + ($2 - $6) ^ 2 + ($3 - $7) ^ 2 > 1e-6) print NR }')"
out=$(printf 'P1 40539189.0 3677506.0 12.5 kept\n40539189 3677506\n' | "$cli" --transform "$work/params.json" 2>"$work/err"); rc=$?
check "transform: names and the rest kept, a short line in place" $'P1 40539255.342 3677457.803 -39.490 kept\n格式错误' "$out"
check "transform: exit status with a rejected line" 1 "$rc"
check "transform: the reason" "<标准输入>:2: 坐标个数不够" "$(cat "$work/err")"
printf 'P1 1 2 1 2\nP1 3 5 3 5\nP2 10 0 10 0\n' | "$cli" --fit similarity-4 --exclude P1 - >/dev/null 2>"$work/err"; rc=$?
check "fit: a name two points share is refused for --exclude" "2 1" "$rc $(grep -c '有 2 个公共点叫这个名字' "$work/err")"
out=$(printf '# Beijing 1954\n\n40528278.618 3687980.616 20.257 C1\n' | "$cli" --transform "$work/params.json"); rc=$?
check "transform: comments and empty lines stay as they were" $'0 # Beijing 1954\n\n40528344.851 3687932.477 -31.783 C1' "$rc $out"
# A decimal comma is refused in place, wherever it stands, not read as two numbers.
out=$(printf '%s\n' "40528278.618 3687980,616 20.257 C1" "40528278,618 3687980.616 20.257" \
          "40528278.618 3687980.616 20,257 C1" "40528278.618,3687980.616,20.257" \
      | "$cli" --transform "$work/params.json" 2>"$work/err"); rc=$?
check "transform: decimal commas refused, commas alone separate" $'1\n格式错误\n格式错误\n格式错误\n40528344.851 3687932.477 -31.783' "$rc"$'\n'"$out"
# A parameter file written by hand: EPSG Guidance Note 7-2's example of method 9621.
printf '{"model": "similarity-4", "dx": -129.549, "dy": -208.185, "scale_ppm": 1.5504, "rotation": 1.56504}' > "$work/9621.json"
out=$(echo "300000 4500000" | "$cli" --transform "$work/9621.json")
check "transform by hand: EPSG 9621's example" "299905.060 4499796.515" "$out"
# Three parameters: a geocentric translation made by PROJ is recovered to the millimetre.
krass="+a=6378245 +rf=298.3"; cgcs="+a=6378137 +rf=298.257222101"
shift="+proj=pipeline +step +inv +proj=tmerc +lon_0=120 +x_0=40500000 $krass +step +proj=cart $krass
 +step +proj=helmert +x=15.831 +y=-154.427 +z=-82.306 +step +inv +proj=cart $cgcs +step +proj=tmerc +lon_0=120 +x_0=40500000 $cgcs"
printf '%s\n' "40501227.604 3604499.666 39.309" "40498878.768 3605700.825 14.478" "40510368.281 3618349.900 34.482" \
    "40489921.002 3611000.125 80.000" > "$work/shift-sources.txt"
# shellcheck disable=SC2086
cct -d 4 $shift "$work/shift-sources.txt" | paste -d ' ' "$work/shift-sources.txt" - | awk '{ print "S" NR, $1, $2, $3, $4, $5, $6 }' > "$work/shift.txt"
out=$("$cli" --fit translation-3 --datum beijing1954 --to-datum cgcs2000 "$work/shift.txt"); rc=$?
check "translation-3 recovers PROJ's shift to the millimetre" "0 15.831 -154.427 -82.306" \
    "$rc $(sed -n 's/^t[xyz] = \(-\{0,1\}[0-9]*\.[0-9]\{3\}\).*/\1/p' <<< "$out" | tr '\n' ' ' | sed 's/ $//')"
# What cannot be fitted is refused with its reason.
head -2 "$tf/common.txt" | "$cli" "${fit[@]}" - 2>"$work/err"; rc=$?
check "fit on two points: exit status" 2 "$rc"
check "fit on two points: the reason" 1 "$(grep -c '公共点太少：helmert-7需要至少 3 个，可用的只有 2 个' "$work/err")"
printf 'P1 1 2 3 4\n' | "$cli" --fit height-plane - 2>"$work/err"; rc=$?
check "height fit on one point: GB 50026 named" 21 "$rc$(grep -c 'GB 50026' "$work/err")"
{ head -3 "$tf/common.txt"; echo "P9 40539189 3677506 x 1 2 3"; } | "$cli" "${fit[@]}" - 2>"$work/err"; rc=$?
check "fit on a bad line: exit status" 2 "$rc"
check "fit on a bad line: line and reason" 1 "$(grep -c '第 4 行：' "$work/err")"
"$cli" --fit helmert-7 --datum beijing1954 "$tf/common.txt" 2>"$work/err"; rc=$?
check "fit without the target datum" 21 "$rc$(grep -c -- '--to-datum' "$work/err")"
printf '{"model": "helmert-7", "tx": 1, "ty": 2, "tz": 3, "rx": 1, "ry": 0, "rz": 0, "scale_ppm": 0}' > "$work/noconvention.json"
echo "1 2 3" | "$cli" --transform "$work/noconvention.json" --input xyz 2>"$work/err"; rc=$?
check "rotations without a convention are refused" 21 "$rc$(grep -c 'convention' "$work/err")"
for bad in '"zone": 1e300' '"zone": 40, "local_grid": {"central_meridian": 120, "scale": 1, "false_easting": 500000, "false_northing": 0}'; do
    printf '{"model": "similarity-4", "dx": 0, "dy": 0, "scale_ppm": 0, "rotation": 0, %s}' "$bad" > "$work/badgrid.json"
    echo "40539189 3677506" | "$cli" --transform "$work/badgrid.json" >/dev/null 2>"$work/err"; rc=$?
    check "parameter file refused: $bad" 21 "$rc$(grep -c '参数文件' "$work/err")"
done
"$cli" "${fit[@]}" --check "$tf/common.txt" "$tf/common.txt" >/dev/null 2>"$work/err"; rc=$?
check "fit: --check given the fit's own file is warned of" "0 1" "$rc $(grep -c '警告：--check 的文件就是公共点文件' "$work/err")"
out=$(printf 'P1 0 0 3 -2\nP2 1000 0 998 4\nP3 0 1000 -3 1002\nP4 1000 1000 1004 995\nP5 500 500 497 506\nP6 200 800 204 797\n' \
      | "$cli" --fit similarity-4 -)
check "fit: a sigma0 beyond any survey is warned of" 1 "$(grep -c '不像测量成果' <<< "$out")"
for points in 'A 1000 1000 1000 1000\nB 1000.000000001 1000 1001 1000\n' 'A 0 0 0 0\nB 0.0005 0 0.0004 0\nC 0 0.0005 0 0.0006\n'; do
    printf "$points" | "$cli" --fit similarity-4 - >/dev/null 2>"$work/err"; rc=$?
    check "fit: points within a few metres are refused" 21 "$rc$(grep -c '无法求定参数' "$work/err")"
done
# Twelve benchmarks on a circle leave a quadratic surface undetermined (x² + y² is one
# number there): said so, not called coincident or collinear.
awk 'BEGIN { for (i = 0; i < 12; i++) printf "B%d %.3f %.3f 30 20\n", i, 40539189 + 5000 * cos(i * 0.5236), 3677506 + 5000 * sin(i * 0.5236) }' \
    | "$cli" --fit height-quadratic - >/dev/null 2>"$work/err"; rc=$?
check "fit: benchmarks on a circle for a quadratic surface" 21 "$rc$(grep -c '同在一个圆' "$work/err")"
printf '40510368.281 3648349.900 40510434.460 3648301.411 1\n' | "$cli" --fit similarity-4 - >/dev/null 2>"$work/err"; rc=$?
check "fit: a coordinate is no point name; the line's shape is named" 21 "$rc$(grep -c '4 个坐标之后还有别的内容' "$work/err")"
# Angles as surveyors key them: DD.MMSS and three numbers each read as the marked 度分秒.
marked=$(printf '117°15′30″ 31°50′20″ P1\n' | "$cli" --datum cgcs2000 --forward)
check "--angles dd.mmss: 117.153 31.502 is 117°15′30″ 31°50′20″" "$marked" \
    "$(printf '117.153 31.502 P1\n' | "$cli" --datum cgcs2000 --forward --angles dd.mmss)"
check "--angles d-m-s: three numbers each, the rest after them" "$marked rest" \
    "$(printf '117 15 30 31 50 20 P1 rest\n' | "$cli" --datum cgcs2000 --forward --angles d-m-s)"
out=$(printf '117.6000 31.5\n' | "$cli" --datum cgcs2000 --forward --angles dd.mmss 2>"$work/err"); rc=$?
check "--angles dd.mmss: minutes of 60 refused" "1 格式错误 1" "$rc $out $(grep -c '分或秒不小于60' "$work/err")"
check "--angles dd.mmss: full-width digits, and 度分秒 marks typed in Chinese" "$marked
$marked" "$(printf '１１７.１５３ ３１.５０２ P1\n117度15分30秒 31度50分20秒 P1\n' | "$cli" --datum cgcs2000 --forward --angles dd.mmss \
    | head -1; printf '117度15分30秒 31度50分20秒 P1\n' | "$cli" --datum cgcs2000 --forward)"
echo "40539189 3677506" | "$cli" --datum cgcs2000 --angles dd.mmss >/dev/null 2>"$work/err"; rc=$?
check "--angles is for lines of angles" 21 "$rc$(grep -c -- '--angles 只用于 --forward 和 --web' "$work/err")"
# Parameters no transformation has are refused, named with their bound; results beyond
# the earth are refused in place.
for bad in '"similarity-4", "dx": 0, "dy": 0, "scale_ppm": 0, "rotation": 1e300|“rotation”超出 similarity-4 参数的合理范围（±1296000″）' \
           '"similarity-4", "dx": 0, "dy": 0, "scale_ppm": 1e308, "rotation": 0|“scale_ppm”超出' \
           '"height-plane", "origin": [0, 0], "coefficients": [0, 0, 1e308]|“coefficients[2]”超出 height-plane 参数的合理范围（±100 m/km）' \
           '"helmert-7", "convention": "position-vector", "tx": 0, "ty": 0, "tz": 0, "rx": 0, "ry": 1e5, "rz": 0, "scale_ppm": 0|“ry”超出'; do
    printf '{"model": %s}' "${bad%%|*}" > "$work/bounds.json"
    input=(); [[ $bad == '"helmert-7"'* ]] && input=(--input xyz)
    echo "1 2 3" | "$cli" --transform "$work/bounds.json" "${input[@]}" >/dev/null 2>"$work/err"; rc=$?
    check "parameter file refused: ${bad%%,*}" 21 "$rc$(grep -cF "${bad#*|}" "$work/err")"
done
out=$(printf '99999999999999 3677506\n40539189 3677506\n' | "$cli" --transform "$work/9621.json" 2>"$work/err"); rc=$?
check "transform: a result beyond the earth refused in place" $'1\n格式错误\n40539150.205 3676995.924\n1' \
    "$rc"$'\n'"$out"$'\n'"$(grep -c '^<标准输入>:1: 转换结果超出地球范围' "$work/err")"
# --reverse moves the target side back: it undoes --transform, for every model.
for params in "$work/params.json" "$work/9621.json"; do
    there=$(printf 'P1 40539189.0 3677506.0 12.5 kept\n' | "$cli" --transform "$params")
    back=$(echo "$there" | "$cli" --transform "$params" --reverse); rc=$?
    check "--reverse undoes --transform ($(basename "$params"))" "0 P1 40539189.000 3677506.000" "$rc $(cut -d' ' -f1-3 <<< "$back")"
done
# The parameter file keeps its points' area: a point 200 km beyond it is noted on
# standard error with its line, and still moved; one inside is not; a file without the
# area notes nothing.
out=$(printf 'P1 40539189.0 3677506.0 12.5\nP2 40539189.0 3877506.0 12.5\n' | "$cli" --transform "$work/params.json" 2>"$work/err"); rc=$?
check "transform: a point beyond the common points' area is noted" "0 2 <标准输入>:2: 超出公共点范围" \
    "$rc $(wc -l <<< "$out") $(cat "$work/err")"
sed '/^    "area": \[/,/^    \],/d' "$work/params.json" > "$work/no-area.json"
check "transform: the area taken out" "0" "$(grep -c '"area"' "$work/no-area.json")"
printf 'P2 40539189.0 3877506.0 12.5\n' | "$cli" --transform "$work/no-area.json" >/dev/null 2>"$work/err"; rc=$?
check "transform: no area, no note" "0 " "$rc $(cat "$work/err")"
"$cli" "${fit[@]}" --reverse "$tf/common.txt" >/dev/null 2>"$work/err"; rc=$?
check "--reverse is for --transform" 21 "$rc$(grep -c -- '--reverse、--height-surface 只用于 --transform' "$work/err")"
printf '{"model": "similarity-4", "dx": 1, "dx": 2, "dy": 0, "scale_ppm": 0, "rotation": 0}' > "$work/twice.json"
echo "1 2" | "$cli" --transform "$work/twice.json" >/dev/null 2>"$work/err"; rc=$?
check "parameter file: a key given twice is refused" 21 "$rc$(grep -c '“dx”出现了两次' "$work/err")"
printf '{"model": "simi\\u0000larity"}' > "$work/nul.json"
echo "1 2" | "$cli" --transform "$work/nul.json" >/dev/null 2>"$work/err"; rc=$?
check "parameter file: a NUL in a value is shown escaped" "2 1 0" "$rc $(grep -c 'simi\\u0000larity' "$work/err") $(tr -d -c '\000' < "$work/err" | wc -c)"
# Common points from a device, or a pipe without line ends: refused at once.
"$cli" --fit similarity-4 /dev/zero >/dev/null 2>"$work/err"; rc=$?
check "fit: a device refused" 21 "$rc$(grep -c '设备' "$work/err")"
timeout 60 sh -c "cat /dev/zero | '$cli' --fit similarity-4 -" >/dev/null 2>"$work/err"; rc=$?
check "fit: an endless line refused" 21 "$rc$(grep -c '超过 4096 字节' "$work/err")"

# 100,000 comment lines of 4,000 bytes among a dozen points: kept as line numbers, not
# text (they took 800 MB); the fit runs within 400 MB of address space. Not under
# AddressSanitizer, whose shadow memory alone reserves terabytes of it.
if [ -z "${ASAN_OPTIONS:-}" ]; then
    pad=$(printf '%4000s' | tr ' ' 'x')
    (ulimit -v 400000; { head -6 "$tf/common.txt"; yes "# $pad" | head -100000; tail -6 "$tf/common.txt"; } \
        | "$cli" "${fit[@]}" - > "$work/out" 2>"$work/err"); rc=$?
    check "fit: comment lines cost no memory" "0 1" "$rc $(grep -c '^tx = ' "$work/out")"
fi

# -o through a link to no file yet makes that file and keeps the link; links in a circle
# are refused.
ln -s "$work/made.txt" "$work/dangling.txt"
echo "40539189 3677506" | "$cli" -o "$work/dangling.txt"; rc=$?
check "-o through a dangling link: the target made, the link kept" "0 120.420391 33.221934 link" \
    "$rc $(cat "$work/made.txt") $([ -L "$work/dangling.txt" ] && echo link)"
ln -s "$work/loop-b" "$work/loop-a" && ln -s "$work/loop-a" "$work/loop-b"
echo "40539189 3677506" | "$cli" -o "$work/loop-a" 2>"$work/err"; rc=$?
check "-o through links in a circle is refused" 21 "$rc$(grep -c '成环' "$work/err")"

# Zone change and saved grids, against PROJ's tmerc on GRS80 (CGCS2000's ellipsoid).
# The points are a fixed set spread over the zones, made by awk's generator from one seed:
# the same 500 points every run.
cat > "$work/hefei.json" <<'GRID'
{"name": "合肥某工地", "datum": "cgcs2000", "central_meridian": 117.25,
 "projection_height": 60, "reference_latitude": 31.839051593,
 "false_easting": 50000, "false_northing": -3000000}
GRID
# k0 = 1 + H / R0, R0 = sqrt(M N) at B0 on GRS80, worked out here apart from the program.
k0=$(awk 'BEGIN { a = 6378137; f = 1 / 298.257222101; e2 = f * (2 - f); b = 31.839051593 * atan2(0, -1) / 180
                  w = sqrt(1 - e2 * sin(b)^2); m = a * (1 - e2) / w^3; n = a / w; printf "%.15f", 1 + 60 / sqrt(m * n) }')
hefei="+proj=tmerc +lon_0=117.25 +k_0=$k0 +x_0=50000 +y_0=-3000000 +ellps=GRS80"
points() {  # points N LON0 LON1 LAT0 LAT1 SEED: "lon lat" lines
    awk -v n="$1" -v x0="$2" -v x1="$3" -v y0="$4" -v y1="$5" -v seed="$6" \
        'BEGIN { srand(seed); for (i = 0; i < n; ++i) printf "%.9f %.9f\n", x0 + (x1 - x0) * rand(), y0 + (y1 - y0) * rand() }'
}
zoned() {  # zoned WIDTH < "lon lat": PROJ's "easting northing" in each point's own zone of WIDTH, or zone $2
    awk -v w="$1" -v fixed="${2:-0}" '{ z = fixed ? fixed : (w == 6 ? int($1 / 6) + 1 : int(($1 + 1.5) / 3)); print NR, $1, $2, z }' > "$work/pz"
    for z in $(cut -d' ' -f4 "$work/pz" | sort -u); do
        if [ "$z" -lt 24 ]; then cm=$((6 * z - 3)); else cm=$((3 * z)); fi
        awk -v z="$z" '$4 == z' "$work/pz" > "$work/pz-$z"
        cut -d' ' -f2,3 "$work/pz-$z" | cct -d 4 -z 0 -t 0 +proj=tmerc +lon_0=$cm +x_0=$((z * 1000000 + 500000)) +ellps=GRS80 |
            paste -d' ' <(cut -d' ' -f1 "$work/pz-$z") -
    done | sort -n | awk '{ print $2, $3 }'
}
within_mm() {  # within_mm A B: "N ok" when all N lines of A and B agree to 1 mm in both numbers
    paste -d' ' <(awk '{ print $1, $2 }' "$1") <(awk '{ print $1, $2 }' "$2") | awk '{ for (k = 1; k <= 2; ++k) { d = $k - $(k + 2); if (d < 0) d = -d; if (d > m) m = d } }
        END { print NR, (m <= 0.001 ? "ok" : "off by " m " m") }'
}
points 500 116.5 123.5 20 45 11 > "$work/geo.txt"
zoned 3 < "$work/geo.txt" > "$work/src3.txt"
"$cli" --datum cgcs2000 --to-zone 40 "$work/src3.txt" > "$work/ours.txt" 2>/dev/null
zoned 3 40 < "$work/geo.txt" > "$work/proj.txt"
check "--to-zone 40 equals PROJ within 1 mm" "500 ok" "$(within_mm "$work/ours.txt" "$work/proj.txt")"
"$cli" --datum cgcs2000 --to-zone-width 6 "$work/src3.txt" > "$work/ours.txt"; rc=$?
zoned 6 < "$work/geo.txt" > "$work/proj.txt"
check "--to-zone-width 6 equals PROJ within 1 mm" "0 500 ok" "$rc $(within_mm "$work/ours.txt" "$work/proj.txt")"
points 500 116.4 118.1 31 32.7 12 > "$work/site.txt"
zoned 3 < "$work/site.txt" > "$work/site3.txt"
cct -d 4 -z 0 -t 0 $hefei "$work/site.txt" | awk '{ print $1, $2 }' > "$work/proj.txt"
"$cli" --datum cgcs2000 --to-grid "$work/hefei.json" "$work/site3.txt" > "$work/ours.txt"; rc=$?
check "--to-grid onto a saved grid equals PROJ within 1 mm" "0 500 ok" "$rc $(within_mm "$work/ours.txt" "$work/proj.txt")"
# Every line mode passes comments and empty lines through in place, zone change and
# saved grids too.
while IFS='|' read -r mode point; do
    # shellcheck disable=SC2086
    out=$(printf '# 点表\n\n%s P1\n' "$point" | "$cli" $mode 2>/dev/null); rc=$?
    check "comments in place: $mode" "0|# 点表||3" "$rc|$(sed -n 1p <<< "$out")|$(sed -n 2p <<< "$out")|$(wc -l <<< "$out")"
done <<MODES
--datum cgcs2000|39504743.722 3524726.049
--datum cgcs2000 --to-zone-width 6|39504743.722 3524726.049
--datum cgcs2000 --to-grid $work/hefei.json|39504743.722 3524726.049
--grid $work/hefei.json|45224.742 431007.720
MODES
"$cli" --grid "$work/hefei.json" --forward "$work/site.txt" > "$work/ours.txt"; rc=$?
check "--grid equals tmerc with k0 = 1 + H/R0 at its B0" "0 500 ok" "$rc $(within_mm "$work/ours.txt" "$work/proj.txt")"
"$cli" --grid "$work/hefei.json" --to-zone-width 3 "$work/proj.txt" > "$work/ours.txt"; rc=$?
check "--grid off a saved grid onto the national grid equals PROJ within 1 mm" "0 500 ok" \
    "$rc $(within_mm "$work/ours.txt" "$work/site3.txt")"
out=$(printf '39487352.517 3524837.028 P1\n' | "$cli" --datum cgcs2000 --to-zone 40 --epsg 2>"$work/err"); rc=$?
check "--to-zone: the target's EPSG code, the rest kept, a point far from the zone noted" \
    "0 40203335.747 3529112.448 EPSG:4528 P1 <标准输入>:1: 超出本带范围" "$rc $out $(cat "$work/err")"
printf '{"name": "北京某工地", "datum": "beijing1954", "central_meridian": 116.5, "scale": 1}\n' > "$work/beijing.json"
printf '{"name": "x", "datum": "cgcs2000", "central_meridian": 117, "projection_height": 60}\n' > "$work/nolat.json"
for options in "--datum cgcs2000 --to-grid $work/beijing.json" "--grid $work/hefei.json --datum xian1980" \
    "--datum cgcs2000 --to-zone 40 --forward" "--datum cgcs2000 --to-zone 40 --to-zone-width 6" \
    "--datum cgcs2000 --to-zone 24" "--to-zone 40" "--datum cgcs2000 --to-grid $work/nolat.json" \
    "--grid $work/hefei.json --central-meridian 117" "--datum cgcs2000 --to-zone 40 --transform $work/hefei.json" \
    "--grid $work/hefei.json --epsg"; do
    "$cli" $options < /dev/null > /dev/null 2>"$work/err"; rc=$?
    check "refused: $options" "2 1" "$rc $(wc -l < "$work/err")"
done
# A chain in one pass, a transformation and a zone change after it, equals the two
# passes piped: the first's lines, a name before their coordinates, are the second's.
awk '{ print "Q" NR, $1, $2, 30 + NR % 7 }' "$work/src3.txt" > "$work/chain.txt"
for target in "--to-zone-width 6" "--to-zone 40 --epsg" "--to-grid $work/hefei.json --deformation"; do
    "$cli" --transform "$work/params.json" $target "$work/chain.txt" > "$work/one.txt" 2>/dev/null
    "$cli" --transform "$work/params.json" "$work/chain.txt" 2>/dev/null | "$cli" --datum cgcs2000 $target > "$work/two.txt" 2>/dev/null
    check "a chain in one pass equals its two passes: $target" "500 same" \
        "$(wc -l < "$work/one.txt") $(cmp -s "$work/one.txt" "$work/two.txt" && echo same)"
    [ "$target" != "--to-zone-width 6" ] || cp "$work/one.txt" "$work/six.txt"
done
check "a chain keeps the name first and the moved height" "Q1 " "$(head -c 3 "$work/six.txt")"
# Survey calculations: parcels (a bow tie refused in its place, exit 1), the inverse
# problem and map sheets, as text and as JSON (the numbers are tst_surveycalc's, against
# PROJ, Planimeter and GeodSolve).
printf '# 宗地\nP1 J1 39650000 3500000\nP1 J2 39651000 3500000\nP1 J3 39651000 3501000\nP1 J4 39650000 3501000\nP2 A 39650000 3500000\nP2 B 39651000 3501000\nP2 C 39651000 3500000\nP2 D 39650000 3501000\n' > "$work/parcels.txt"
out=$("$cli" --area "$work/parcels.txt" 2>"$work/err"); rc=$?
check "--area: the square's figures, the bow tie refused" "1 P1 4 1000000.00 4000.000 999441.73 3998.883 1499.1626 99.9442 1" \
    "$rc $(grep '^P1 ' <<< "$out") $(grep -c 'parcels.txt:6: 宗地 P2：宗地边界自相交' "$work/err")"
out=$("$cli" --area --json "$work/parcels.txt" 2>/dev/null)
check "--area --json" "1 1 1" "$(grep -c '"parcel": "P1"' <<< "$out") $(grep -c '"plane_area": 1000000' <<< "$out") $(grep -c '"ellipsoidal_area": 999441.73' <<< "$out")"
out=$(printf 'A 39650000 3500000 B 39651000 3501000\n' | "$cli" --inverse)
check "--inverse: distances, bearing, azimuth, convergence and scale" \
    "A B 1414.2136 45°00′00.0000″ 1413.8188 45°49′43.8062″ 0°49′43.4239″ 1.0002773974" "$(tail -1 <<< "$out")"
out=$(printf 'J1 116°28′25″ 39°54′30″\n' | "$cli" --sheet 10000)
check "--sheet 10000" "J1 J50G003040 116°26′15.00″ 39°52′30.00″ 116°30′00.00″ 39°55′00.00″ 24728895.82" "$(tail -1 <<< "$out")"
out=$(printf '116.47361 39.90833\n' | "$cli" --sheet 10000 --datum xian1980 --json)
check "--sheet --json, on Xi'an 1980" "1 1" "$(grep -c '"sheet": "J50G003040"' <<< "$out") $(grep -c '"area": 24728919.057' <<< "$out")"
for bad in "--sheet 20000" "--area --forward" "--inverse --sheet 10000" "--area --angles dms"; do
    # shellcheck disable=SC2086
    "$cli" $bad < /dev/null > /dev/null 2>"$work/err"; rc=$?
    check "refused: $bad" "2 1" "$rc $(wc -l < "$work/err")"
done
# A local grid reaches 500 km from its meridian: a zoned easting on one is refused with
# the reason (exit 1), never "30.000000000 0.000000000 inf".
out=$(echo "40539189 3677506" | "$cli" --datum cgcs2000 --central-meridian 120 --deformation 2>"$work/err"); rc=$?
check "a local grid refuses a point beyond its reach" "格式错误 1 1" "$out $rc $(grep -c '离独立坐标系的中央子午线超过 500 km' "$work/err")"
# A table's job whole: the page's reader, conversion and writers (tst_surveypage holds
# the files equal to the page's); a row that gives no point named, exit 1.
"$cli" --table --datum cgcs2000 "$data/survey/points.csv" -o "$work/table.gpkg" 2>"$work/err"; rc=$?
check "--table: written, the failed rows named" "1 2" "$rc $(grep -c '第 [45] 行' "$work/err")"
for refused in "--table --datum cgcs2000 $data/survey/points.csv -o $work/table.txt|不是能保存的格式" \
               "--table --datum cgcs2000 $data/survey/points.csv|须用 -o" \
               "--table --datum beijing1954 $data/survey/points.csv -o $work/table.kml|请改存为 GeoPackage"; do
    "$cli" ${refused%%|*} > /dev/null 2>"$work/err"; rc=$?
    check "refused: ${refused%%|*}" "2 1" "$rc $(grep -c "${refused#*|}" "$work/err")"
done
# A fit on a saved grid: the parameter file names the grid and keeps its k0, and its
# application needs no grid options.
printf '%s\n' "P1 54743.722 524726.049 30 54743.722 524726.049 30" "P2 55743.722 524726.049 31 55743.722 524726.049 31" \
    "P3 54743.722 525726.049 32 54743.722 525726.049 32" "P4 55243.722 525226.049 33 55243.722 525226.049 33" > "$work/gridfit.txt"
"$cli" --fit translation-3 --grid "$work/hefei.json" --to-datum xian1980 --json -o "$work/gridfit.json" "$work/gridfit.txt"; rc=$?
check "fit on a saved grid: the file names it, with its k0" "0 1 1" \
    "$rc $(grep -c '"name": "合肥某工地"' "$work/gridfit.json") $(grep -c "\"scale\": ${k0:0:14}" "$work/gridfit.json")"
echo "54743.722 524726.049 30" | "$cli" --transform "$work/gridfit.json" > /dev/null; rc=$?
check "a parameter file of a saved grid applies as it is" 0 "$rc"
grep -q 'reference_latitude' <("$cli" --datum cgcs2000 --to-grid "$work/nolat.json" 2>&1 < /dev/null)
check "a grid file without its reference latitude: the reason" 0 "$?"

# Heights over a geoid and a horizontal grid of the user's: nothing passes through.
out=$(echo "P 116 40 50 x" | "$cli" --datum cgcs2000 --forward --geoid egm96 2>"$work/err"); rc=$?
check "--geoid egm96: H = h - N" "0 P 39414605.380 4430008.068 60.045 x" "$rc $out"
out=$(cd "$work" && echo "39650000 3500000 50" | "$cli" --datum cgcs2000 --geoid egm2008 2>"$work/err"); rc=$?
check "--geoid of a missing file: refused before any line, naming where it looked" "2  1" \
    "$rc $out $(grep -c "找不到格网文件“egm2008”：已查找 egm2008、.*/usr/share/proj/egm2008" "$work/err")"
out=$(echo "39414605.380 4430008.068 60" | "$cli" --datum beijing1954 --geoid egm96 2>"$work/err"); rc=$?
check "--geoid egm96 off CGCS2000: refused" "2 1" "$rc $(grep -c 'EGM96' "$work/err")"
echo "116 40 50" | "$cli" --area --geoid egm96 > /dev/null 2>&1; rc=$?
check "--geoid with --area: refused" 2 "$rc"
printf 'ncols 3\nnrows 3\nxllcorner 115.5\nyllcorner 39.5\ncellsize 0.5\n1 2 3\n4 5 6\n7 8 9\n' > "$work/n.asc"
for band in 1 -2 0 0; do
    row="$band $band $band $band $band"
    printf 'ncols 5\nnrows 5\nxllcorner 117.375\nyllcorner 31.375\ncellsize 0.25\n%s\n%s\n%s\n%s\n%s\n' \
        "$row" "$row" "$row" "$row" "$row" > "$work/b$band.asc"
done
gdal_translate -q -a_srs EPSG:4326 -ot Float32 "$work/n.asc" "$work/我的格网.tif"
gdalbuildvrt -q -separate "$work/s.vrt" "$work/b1.asc" "$work/b-2.asc" "$work/b0.asc" "$work/b0.asc"
gdal_translate -q -of NTv2 -ot Float32 -a_srs EPSG:4326 "$work/s.vrt" "$work/shift.gsb"
out=$(printf '116 40 50\n120 40 50\n' | "$cli" --datum cgcs2000 --forward --geoid "$work/我的格网.tif" 2>"$work/err"); rc=$?
check "a user's GeoTIFF: a point outside it is refused on its line" "1 1" "$rc $(grep -c ':2: 超出格网范围' "$work/err")"
printf '{"model": "grid-shift", "input": "geographic", "from": "xian1980", "to": "cgcs2000", "grid": "shift.gsb"}\n' > "$work/shift.json"
out=$(cd / && echo "118 32" | "$cli" --transform "$work/shift.json" 2>"$work/err"); rc=$?
check "grid-shift: +2\" east, +1\" north, the grid beside the file" "0 118.000555556 32.000277778" "$rc $out"
out=$(echo "118 32 0" | cct -d 9 +proj=hgridshift +grids="$work/shift.gsb" | awk '{ print $1, $2 }')
check "grid-shift: as cct" "118.000555556 32.000277778" "$out"
"$cli" --fit grid-shift "$data/transform/blunder.txt" > /dev/null 2>&1; rc=$?
check "--fit grid-shift: refused, nothing to fit" 2 "$rc"

# A full disk must fail the run and leave the earlier result file as it was.
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=64k none "$work/full" 2>/dev/null; then
    echo "earlier result" > "$work/full/result.txt"
    "$cli" -o "$work/full/result.txt" "$work/big.txt" 2>"$work/err"; rc=$?
    check "full disk: exit status" 2 "$rc"
    check "full disk: earlier file untouched" "earlier result" "$(cat "$work/full/result.txt")"
    check "full disk: the reason in Chinese" 1 "$(grep -c '磁盘空间不足' "$work/err")"
    umount "$work/full"
else
    echo "SKIP full disk (needs root and tmpfs)"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
