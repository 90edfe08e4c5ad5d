#!/usr/bin/env bash
# Builds the test suite for Windows x64 and runs it under Wine, headless, as ctest runs
# it on Linux, then prints ctest's summary; then holds the Windows CLI to the Linux
# build's lines. Arguments go to ctest (-R NAME for one). Needs the dependency prefix
# that scripts/build-windows.sh makes (and reuses); without it, says so and exits 3.
#
# Not run under Wine, by name:
#   tst_translations  runs Qt's lupdate, a Linux program, over the sources;
#   install           installs the Linux build with CMake and looks at the files;
#   cli               a shell script that drives the Linux CLI beside PROJ's cct;
#                     tests/cli_windows.sh, run after the suite, holds the Windows CLI
#                     to the Linux one's lines instead.
# The full-disk cases inside the suites skip themselves: they mount a small tmpfs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/windows/deps.sh"
prefix=$(depsPrefix 2>/dev/null) || prefix=""
if [ -z "$prefix" ] || [ ! -f "$prefix/.built-qtbase" ]; then
    echo "Windows tests: no dependency prefix under $deps_root (scripts/build-windows.sh deps makes it); not run"
    exit 3
fi
build=${GKCONVERT_WINDOWS_TEST_BUILD:-$root/build-windows-tests}
GKCONVERT_WINDOWS_BUILD=$build GKCONVERT_WINDOWS_TESTS=ON "$root/scripts/build-windows.sh" project

# Wine takes its code page from the locale's name (zh_CN: 936) but names the Unix side's
# files in the locale's own encoding: without the locale on the machine no Chinese file
# name can be made, and every test that writes one fails.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    if [ ! -f /usr/share/i18n/locales/zh_CN ]; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends locales
    fi
    $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# A Wine prefix of the run's own, so that no earlier run's settings or files count.
export WINEPREFIX=$build/wine
export WINEDEBUG=-all
# Ends the prefix's programs and waits for its wineserver, which saves the registry into
# the prefix as it ends.
endWine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
endWine
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
# The prefix made whole (its services done with their set-up) before any test starts.
wineserver -w
# The DLLs (the prefix's, the compiler's runtime, the project's module), Qt's plugins
# and the data files from the dependency prefix.
dlls=""
for d in "$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib "$build"; do
    dlls+="$(winepath -w "$d");"
done
export WINEPATH=$dlls
export QT_PLUGIN_PATH=$prefix/plugins
# Qt's offscreen platform on Windows reads fonts from one folder: the machine's Chinese
# fonts and DejaVu, as fontconfig gives them on Linux.
fonts=$build/fonts
rm -rf "$fonts" && mkdir -p "$fonts"
for f in $(fc-list :lang=zh file | cut -d: -f1) $(fc-list DejaVuSans file | cut -d: -f1); do
    ln -sf "$f" "$fonts/"
done
export QT_QPA_FONTDIR=$fonts
# Qt's Chinese catalogue of qtbase, Debian's (as the package has it), where this Qt
# looks for its translations.
mkdir -p "$prefix/translations"
cp /usr/share/qt5/translations/qtbase_zh_CN.qm "$prefix/translations/"
export GDAL_DATA=$prefix/share/gdal
export PROJ_DATA=$prefix/share/proj
# The geoid the package carries beside proj.db.
cp /usr/share/proj/egm96_15.gtx "$PROJ_DATA/"
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^(tst_translations|install|cli)$' "$@" || status=$?
# The CLI against the Linux build's (scripts/setup.sh makes it).
if [ -x "$root/build/gkconvert-cli" ]; then
    "$root/tests/cli_windows.sh" "$root/build/gkconvert-cli" "$build/gkconvert-cli.exe" "$root/tests/data" || status=1
    # The product: its libraries, resources, console text and the datum mode's CPU.
    "$root/tests/windows_product.sh" "$build" "$prefix" "$root/build/gkconvert-cli" || status=1
else
    echo "CLI under Wine: no Linux build in build/ to compare with (scripts/setup.sh makes it); not compared"
fi
# The installer made of this build, per user and for all users.
if "$root/scripts/package-windows.sh" "$build" "$prefix" > "$build/package.log" 2>&1; then
    version=$(sed -n 's/^project(gkconvert VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
    "$root/tests/windows_install.sh" "$root/dist/gkconvert-$version-setup.exe" "$version" || status=1
else
    echo "FAIL the package: $build/package.log"
    status=1
fi
endWine
exit $status
