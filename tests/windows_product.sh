#!/usr/bin/env bash
# What the Windows product is made of, checked on the build and under Wine: each
# third-party DLL built from Debian's sources at Debian's version (the version its code
# embeds), expat with XML_GE=1, Qt, GDAL and PROJ importing the prefix's zlib, libpng,
# PCRE2 and libtiff (no copies of their own); the three programs' icon, version
# information and manifest; the CLI's help in the code page with CR LF, every character
# kept; its fit report in GBK; its PDF report with no display; and, for the record, its
# datum mode's CPU on 1,000,000 lines beside the Linux CLI's.
# Usage: tests/windows_product.sh BUILD-DIR DEPS-PREFIX LINUX-CLI   (test-windows.sh runs it,
# with Wine set up)
set -u
# As a Chinese Windows: code page 936.
export LC_ALL=zh_CN.UTF-8
build=$1
prefix=$2
linux=$3
failures=0
check() {  # check NAME EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then echo "ok   $1"; else failures=$((failures + 1)); printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"; fi
}
has() { strings -a "$1" | grep -qF -- "$2" && echo yes || echo no; }
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | tr '\n' ' '; }
version() { (cd "$prefix/../sources/$1"/*/ && dpkg-parsechangelog -S Version); }

bin=$prefix/bin
upstream() { version "$1" | sed 's/^[0-9]*://; s/[-+~].*//; s/\.dfsg.*//'; }
check "zlib is Debian's $(version zlib)" yes "$(has "$bin/libzlib.dll" "deflate $(upstream zlib)")"
check "libpng is Debian's $(version libpng1.6)" yes "$(has "$bin/libpng16.dll" "libpng version $(upstream libpng1.6)")"
check "PCRE2 is Debian's $(version pcre2)" yes "$(has "$bin/libpcre2-16.dll" "$(upstream pcre2)")"
check "libtiff is Debian's $(version tiff)" yes "$(has "$bin/libtiff.dll" "LIBTIFF, Version $(upstream tiff)")"
check "expat built with XML_GE=1 (its allocation tracker)" yes "$(has "$(ls "$bin"/libexpat*.dll)" EXPAT_MALLOC_DEBUG)"
qtcore=$(imports "$bin/Qt5Core.dll") qtgui=$(imports "$bin/Qt5Gui.dll")
gdal=$(imports "$(ls "$bin"/libgdal*.dll)") proj=$(imports "$(ls "$bin"/libproj*.dll)")
check "Qt5Core takes the prefix's zlib and PCRE2" "yes yes" \
    "$([[ $qtcore == *libzlib.dll* ]] && echo yes || echo no) $([[ $qtcore == *libpcre2-16.dll* ]] && echo yes || echo no)"
check "Qt5Gui takes the prefix's libpng" yes "$([[ $qtgui == *libpng16.dll* ]] && echo yes || echo no)"
check "GDAL takes the prefix's zlib and libtiff" "yes yes" \
    "$([[ $gdal == *libzlib.dll* ]] && echo yes || echo no) $([[ $gdal == *libtiff.dll* ]] && echo yes || echo no)"
# GDAL's own copies are zlib 1.2.12, libtiff 4.4.0 and libpng 1.6.37 (its PNG driver,
# which needs libpng, is not built).
gdaldll=$(ls "$bin"/libgdal*.dll)
check "GDAL holds none of its own zlib, libtiff or libpng" "no no no" \
    "$(has "$gdaldll" "deflate 1.2.12") $(has "$gdaldll" "LIBTIFF, Version 4.4.0") $(has "$gdaldll" "libpng version 1.6.37")"
check "PROJ takes the prefix's libtiff" yes "$([[ $proj == *libtiff.dll* ]] && echo yes || echo no)"
check "Qt holds no zlib of its own" no "$(has "$bin/Qt5Core.dll" "deflate 1.2.11")"

# The programs' resources, read from their version blocks (UTF-16).
for exe in gkconvert gkconvert-cli regeo-service; do
    fields=$(python3 - "$build/$exe.exe" <<'PY'
import sys
b = open(sys.argv[1], 'rb').read()
out = []
for key in ('ProductName', 'CompanyName', 'FileVersion'):
    i = b.find((key + '\0').encode('utf-16le'))
    j = i + len(key) * 2 + 2
    while b[j:j + 2] == b'\0\0':
        j += 2
    k = j
    while b[k:k + 2] != b'\0\0':
        k += 2
    out.append(b[j:k].decode('utf-16le') if i >= 0 else '-')
print('|'.join(out))
PY
)
    check "$exe: ProductName, CompanyName, FileVersion" "公里网坐标换算|gkconvert 开发组|1.0.0" "$fields"
    check "$exe: a manifest, asInvoker and long-path aware" "yes yes" "$(has "$build/$exe.exe" 'level="asInvoker"') $(has "$build/$exe.exe" '<longPathAware')"
done
check "gkconvert: per-monitor DPI-aware" yes "$(has "$build/gkconvert.exe" PerMonitorV2)"

# The help to a file: GBK, CR LF, nothing lost to "?".
wine "$build/gkconvert-cli.exe" --help > "$build/help-gbk.txt" 2>/dev/null
check "--help to a file: GBK that reads back, with 度分秒" yes \
    "$(iconv -f GBK -t UTF-8 "$build/help-gbk.txt" 2>/dev/null | grep -q '度分秒' && echo yes || echo no)"
check "--help to a file: every line ended by CR LF" "$(wc -l < "$build/help-gbk.txt")" "$(grep -c $'\r$' "$build/help-gbk.txt")"
check "--help to a file: no character lost to ?" 0 "$(grep -c '?' "$build/help-gbk.txt")"
data=$(cd "$(dirname "$0")/data" && pwd)
wine "$build/gkconvert-cli.exe" --fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector \
    "$data/transform/blunder.txt" > "$build/report-gbk.txt" 2>/dev/null
check "the fit's report to a file: σ0 in GBK, nothing lost to ?" "yes 0" \
    "$(iconv -f GBK -t UTF-8 "$build/report-gbk.txt" 2>/dev/null | grep -q 'σ0 = ' && echo yes || echo no) $(grep -c '?' "$build/report-gbk.txt")"

# The CLI's report to sign as PDF, as on a Chinese Windows: the offscreen platform with the
# fonts of Windows' Fonts folder (a Chinese font put there, as Windows has its own), no
# display, no font folder named; every glyph from an embedded Chinese font.
fonts=$(winepath -u 'C:\windows\Fonts')
mkdir -p "$fonts" && cp "$(fc-list :lang=zh file | cut -d: -f1 | head -1)" "$fonts/"
report=$(winepath -u 'C:\users\Public\报告.pdf')
rm -f "$report"
env -u QT_QPA_FONTDIR -u QT_QPA_PLATFORM wine "$build/gkconvert-cli.exe" --fit helmert-7 --datum beijing1954 \
    --to-datum cgcs2000 --convention position-vector --report 'C:\users\Public\报告.pdf' "$data/transform/blunder.txt" > /dev/null 2>&1
check "--report PDF without a display: written" yes "$([ -s "$report" ] && echo yes || echo no)"
check "--report PDF: its font embedded, Chinese" yes "$(pdffonts "$report" 2>/dev/null | awk 'NR > 2 && $(NF-4) == "yes" { found = 1 } END { print found ? "yes" : "no" }')"
check "--report PDF: the Chinese text is there" yes "$(pdftotext "$report" - 2>/dev/null | grep -q '坐标转换参数报告' && echo yes || echo no)"
workbook=$(winepath -u 'C:\users\Public\报告.xlsx')
rm -f "$workbook"
wine "$build/gkconvert-cli.exe" --fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector \
    --report 'C:\users\Public\报告.xlsx' "$data/transform/blunder.txt" > /dev/null 2>&1
check "--report XLSX: the Chinese text is there" yes \
    "$(unzip -p "$workbook" 2>/dev/null | grep -q '坐标转换参数报告' && echo yes || echo no)"

# The datum mode's CPU beside the Linux CLI's, reported, not judged: a speed is a
# benchmark's to hold (bench/wine-datum.sh), never a test's, which a busy machine fails.
work=$(mktemp -d)
awk 'BEGIN { srand(42); for (i = 0; i < 1000000; i++) printf "%.3f %.3f\n", 39400000 + rand() * 200000, 3000000 + rand() * 1000000 }' > "$work/in.txt"
cpu() { /usr/bin/time -f "%U %S" -o "$work/t" "$@" > /dev/null 2>&1; awk '{ print $1 + $2 }' "$work/t"; }
linux_cpu=$(cpu "$linux" --datum beijing1954 "$work/in.txt")
wine_cpu=$(cpu wine "$build/gkconvert-cli.exe" --datum beijing1954 "$work/in.txt")
echo "     datum mode, 1,000,000 lines: Linux ${linux_cpu} s CPU, Windows under Wine ${wine_cpu} s CPU" \
    "(the goal: at most 4x the Linux CPU + 1 s)"
rm -rf "$work"
[ "$failures" -eq 0 ]
