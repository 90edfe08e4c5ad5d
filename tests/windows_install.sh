#!/usr/bin/env bash
# The installer under Wine, silent, in a Wine prefix of its own: per user (/CurrentUser)
# into %LOCALAPPDATA%\Programs\gkconvert with its uninstall entry under HKCU, and for all
# users (/AllUsers) into Program Files under HKLM; each entry with the Chinese product
# name, DisplayVersion, Publisher and EstimatedSize; the Start-menu shortcut working in
# Documents; the uninstaller removing what was installed and keeping the window's own
# settings.
# Usage: tests/windows_install.sh SETUP.EXE VERSION
set -u
user=$(id -un)
setup=$(readlink -f "$1")
version=$2
# As a Chinese Windows: code page 936, in which reg.exe writes what it reads.
export WINEPREFIX=$(mktemp -d) WINEDEBUG=-all LC_ALL=zh_CN.UTF-8
trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
failures=0
check() {
    if [ "$2" == "$3" ]; then echo "ok   $1"; else failures=$((failures + 1)); printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"; fi
}
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\gkconvert'
value() {  # value HIVE NAME
    wine reg query "$1\\$key" /v "$2" 2>/dev/null | iconv -f GBK -t UTF-8 | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
wine reg add 'HKCU\Software\gkconvert\gkconvert' /v kept /t REG_SZ /d yes /f >/dev/null 2>&1

for mode in CurrentUser AllUsers; do
    if [ $mode = CurrentUser ]; then hive=HKCU; folder='C:\users\'"$user"'\AppData\Local\Programs\gkconvert'
    else hive=HKLM; folder='C:\Program Files\gkconvert'; fi
    wine "$setup" /S /$mode
    wineserver -w
    dir=$(winepath -u "$folder")
    check "$mode: the programs in $folder" yes "$([ -f "$dir/bin/gkconvert.exe" ] && [ -f "$dir/bin/gkconvert-cli.exe" ] && echo yes || echo no)"
    check "$mode: $hive's entry names the product" "公里网坐标换算" "$(value $hive DisplayName)"
    check "$mode: DisplayVersion" "$version" "$(value $hive DisplayVersion)"
    check "$mode: Publisher" "gkconvert 开发组" "$(value $hive Publisher)"
    check "$mode: EstimatedSize in KiB" yes "$(size=$(value $hive EstimatedSize); [ $((size)) -gt 10000 ] && echo yes || echo no)"
    if [ $mode = CurrentUser ]; then
        menu=$(winepath -u 'C:\users\'"$user"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\公里网坐标换算')
    else
        menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\公里网坐标换算')
    fi
    link="$menu/公里网坐标换算.lnk"
    check "$mode: the Start-menu shortcut" yes "$([ -f "$link" ] && echo yes || echo no)"
    check "$mode: the shortcut works in Documents" yes "$(strings -el "$link" 2>/dev/null | grep -qi 'Documents' && echo yes || echo no)"
    # The entry's own command: the uninstaller and its mode, silent.
    uninstall=$(value $hive QuietUninstallString)
    program=${uninstall#\"}
    program=${program%%\"*}
    wine "$program" ${uninstall##*\"} >/dev/null 2>&1
    wineserver -w
    sleep 1
    check "$mode: uninstalled, the folder gone" no "$([ -e "$dir/bin" ] && echo yes || echo no)"
    check "$mode: uninstalled, the entry gone" "" "$(value $hive DisplayName)"
    check "$mode: the window's settings kept" yes \
        "$(wine reg query 'HKCU\Software\gkconvert\gkconvert' /v kept 2>/dev/null | grep -q yes && echo yes || echo no)"
done
[ "$failures" -eq 0 ]
