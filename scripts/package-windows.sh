#!/usr/bin/env bash
# Packs a Windows build into dist/gkconvert-VERSION-windows-x64.zip and, with NSIS,
# dist/gkconvert-VERSION-setup.exe: the three programs in bin/ with the DLLs they import
# (found by walking their imports, not by a list), Qt's Windows platform and style
# plugins, Qt's Chinese catalogues and a qt.conf, PROJ's and GDAL's data in share/ beside
# bin/ (where PROJ finds proj.db and EGM96 by itself and the program points GDAL at its data), the
# outlines and places, and the licences. Binaries are stripped.
# Usage: scripts/package-windows.sh BUILD-DIR DEPS-PREFIX   (scripts/build-windows.sh calls it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
prefix=$(cd "$2" && pwd)
host=x86_64-w64-mingw32
version=$(sed -n 's/^project(gkconvert VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=gkconvert-$version
stage=$build/package/$name
log() { printf 'package-windows: %s\n' "$*" >&2; }

rm -rf "$stage"
mkdir -p "$stage/bin/platforms" "$stage/bin/styles" "$stage/bin/translations" "$stage/share/gkconvert" "$stage/licences"
cp "$build"/gkconvert.exe "$build"/gkconvert-cli.exe "$build"/regeo-service.exe "$build"/gkconvert-tables.dll "$stage/bin/"
cp "$prefix/plugins/platforms/qwindows.dll" "$stage/bin/platforms/"
# The command line's PDF reports draw on the offscreen platform, which needs no display.
cp "$prefix/plugins/platforms/qoffscreen.dll" "$stage/bin/platforms/"
cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/bin/styles/"

# Every DLL a binary imports that is not Windows' own, and theirs in turn.
search=("$prefix/bin" "$prefix/lib" "/usr/lib/gcc/$host/12-posix" "/usr/$host/lib")
queue=("$stage"/bin/*.exe "$stage"/bin/*.dll "$stage"/bin/*/*.dll)
system=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        [ -e "$stage/bin/$dll" ] && continue
        found=
        for dir in "${search[@]}"; do
            match=$(find "$dir" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
            if [ -n "$match" ]; then found=$match; break; fi
        done
        if [ -n "$found" ]; then
            cp "$found" "$stage/bin/$dll"
            queue+=("$stage/bin/$dll")
        elif [[ ! " ${system[*]} " =~ " ${dll,,} " ]]; then
            system+=("${dll,,}")
        fi
    done < <("$host-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
log "Windows' own DLLs imported: ${system[*]}"

# Qt's widgets' texts in Chinese: qtbase's catalogue (qt_zh_CN would need those of
# modules not shipped).
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$stage/bin/translations/"
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' > "$stage/bin/qt.conf"

cp "$prefix/share/proj/proj.db" "$stage/share/"
mkdir -p "$stage/share/proj" && mv "$stage/share/proj.db" "$stage/share/proj/"
# The geoid PROJ's data ships (Debian's proj-data), for --geoid egm96 and 正反算's EGM96.
cp /usr/share/proj/egm96_15.gtx "$stage/share/proj/"
cp -r "$prefix/share/gdal" "$stage/share/gdal"
cp "$root"/service/data/places.tsv "$root"/service/data/outlines.txt "$stage/share/gkconvert/"
cp "$root/README.md" "$stage/"

# The licences of what the package holds: Debian's copyright files of the sources built,
# and of the compiler's runtime.
for source in "$prefix"/../sources/*/*/debian/copyright; do
    package=$(basename "$(dirname "$(dirname "$source")")")
    cp "$source" "$stage/licences/${package%%-[0-9]*}.txt"
done
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64.txt"
cp "$root/service/data/places-LICENSE.txt" "$stage/licences/places.txt"
# The Windows text files take CR LF.
for f in "$stage"/licences/*.txt "$stage/README.md"; do
    sed -i 's/\r\{0,1\}$/\r/' "$f"
done

find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$host-strip" --strip-unneeded {} +

mkdir -p "$root/dist"
zip=$root/dist/$name-windows-x64.zip
rm -f "$zip"
(cd "$build/package" && zip -qr -9 "$zip" "$name")
log "$zip: $(du -k "$zip" | cut -f1) KiB"

setup=$root/dist/$name-setup.exe
# The publisher the programs' version information names (cmake/WindowsResources.cmake).
publisher=$(sed -n 's/^GKCONVERT_PUBLISHER:STRING=//p' "$build/CMakeCache.txt")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" -DPUBLISHER="$publisher" \
    -DICON="$root/data/icons/gkconvert.ico" "$root/scripts/windows/gkconvert.nsi" >&2
log "$setup: $(du -k "$setup" | cut -f1) KiB"
