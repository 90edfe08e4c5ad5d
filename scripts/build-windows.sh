#!/usr/bin/env bash
# Cross-builds gkconvert for Windows x64 on Debian 12, from Debian's own source packages
# only: installs the toolchain (mingw-w64 with posix threads, Wine, NSIS), fetches the
# sources of Qt, GeographicLib, SQLite, PROJ, GDAL, FreeXL, expat, zlib, libpng, PCRE2 and
# libtiff, builds them into a prefix that is kept and reused, then builds the project and
# packages it. Each library is built with Debian's patches (the source package's, which
# apt-get source applies) and the flags its debian/rules gives (deb_flags), and every
# library another one needs is this prefix's: Qt, GDAL and PROJ use no copy of their own
# of zlib, libpng, PCRE2 or libtiff.
#
#   scripts/build-windows.sh            everything (as root, or with sudo)
#   scripts/build-windows.sh deps       the dependencies only
#   scripts/build-windows.sh project    the dependencies and the project, not packaged
#
# The prefix is GKCONVERT_WINDOWS_DEPS (default ~/.cache/gkconvert-windows-deps), one
# folder per set of the packages' versions; a run with it present rebuilds nothing there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
host=x86_64-w64-mingw32
jobs=${JOBS:-$(nproc)}
what=${1:-all}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

log() { printf '== %s\n' "$*" >&2; }

# --- The toolchain ---------------------------------------------------------------
tools=(mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 nsis
       dpkg-dev cmake ninja-build pkg-config make perl python3 sqlite3 tcl zip unzip
       libboost-dev libeigen3-dev qtbase5-dev-tools qttools5-dev-tools qttranslations5-l10n autoconf automake libtool
       ccache poppler-utils fontconfig fonts-wqy-microhei)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
need_update=0
# Debian's source packages: a deb-src entry for every deb entry the machine has.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding deb-src entries"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
            | $sudo tee /etc/apt/sources.list.d/gkconvert-deb-src.sources >/dev/null
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $sudo tee /etc/apt/sources.list.d/gkconvert-deb-src.list >/dev/null
    fi
    need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ]; then
    $sudo apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The default alternatives are the win32 thread model; Qt's build asks for the
# prefixed names.
for tool in gcc g++; do
    [ "$(readlink -f "/usr/bin/$host-$tool")" = "$(readlink -f "/usr/bin/$host-$tool-posix")" ] \
        || $sudo update-alternatives --set "$host-$tool" "/usr/bin/$host-$tool-posix"
done

# --- The sources and the prefix ----------------------------------------------------
source "$root/scripts/windows/deps.sh"
mkdir -p "$src"

# Each package's source, with Debian's patches: the newest version the mirrors hold
# (a security update's source may not be on every mirror yet).
for p in "${packages[@]}"; do
    [ -n "$(sourceDir "$p")" ] && continue
    mkdir -p "$src/$p"
    fetched=0
    for v in $(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        if (cd "$src/$p" && apt-get source -q "$p=$v" >&2); then
            fetched=1
            break
        fi
        rm -rf "${src:?}/$p"/*
    done
    [ $fetched -eq 1 ] || { echo "cannot fetch the source of $p" >&2; exit 1; }
done
versions=$(depsVersions)
prefix=$(depsPrefix)
mkdir -p "$prefix"
echo "$versions" > "$prefix/versions.txt"
log "dependencies in $prefix: $versions"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DGKCONVERT_WINDOWS_PREFIX="$prefix"
             -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release)

# A package's source folder, with a build folder of its own made afresh.
fetch() {
    local dir; dir=$(sourceDir "$1")
    rm -rf "$dir/build-win" "$dir/build-host"
    echo "$dir"
}

# Debian's compiler flags for amd64 (dpkg-buildflags: CFLAGS and CPPFLAGS, with the
# hardening a package's debian/rules asks for), and what that debian/rules appends; less
# what has no meaning in a PE DLL (-fPIE and -pie; stack-clash probes, which Windows'
# own stack probing makes), so that each library is compiled as Debian compiles it.
# HARDENING is +all where the debian/rules asks for all of it, default where it asks for
# none (dpkg's default hardening: the stack protector, fortified functions, format checks).
# Usage: deb_flags HARDENING [APPENDED FLAG...]
deb_flags() {
    local hardening=$1; shift
    local options=""
    [ "$hardening" = default ] || options="hardening=$hardening"
    local flags
    flags="$(DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CFLAGS) $(DEB_BUILD_MAINT_OPTIONS=$options dpkg-buildflags --get CPPFLAGS)"
    flags=$(printf '%s\n' $flags | grep -vE '^-fPIE$|^-pie$|^-fstack-clash-protection$|^-ffile-prefix-map=' | tr '\n' ' ')
    printf '%s %s' "$flags" "$*"
}
# What a library built with those flags links: the stack protector's runtime.
deb_ldflags="-fstack-protector-strong"
# A CMake build as debhelper makes it for a debian/rules of hardening=+all (GeographicLib,
# PROJ, GDAL): build type None, so the flags are Debian's alone.
debian_cmake=(-DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$(deb_flags +all)" -DCMAKE_CXX_FLAGS="$(deb_flags +all)"
              -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags" -DCMAKE_EXE_LINKER_FLAGS="$deb_ldflags")

built() { [ -f "$prefix/.built-$1" ]; }
done_with() { touch "$prefix/.built-$1"; }

build_expat() {
    local dir; dir=$(fetch expat)
    # Debian's patch tests XML_DTD == 1, which expat's CMake defines empty.
    { grep -rl 'XML_DTD == 1' "$dir" || true; } | xargs -r sed -i 's/XML_DTD == 1/defined(XML_DTD)/'
    local s=$dir; [ -f "$dir/expat/CMakeLists.txt" ] && s=$dir/expat
    # debian/rules: -Wall -DXML_GE=1, which compiles in the allocation limits of its
    # security patches (CVE-2025-59375 and after).
    cmake -S "$s" -B "$dir/build-win" "${cmake_cross[@]}" -DCMAKE_BUILD_TYPE=None -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
        -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON -DEXPAT_SHARED_LIBS=ON \
        -DCMAKE_C_FLAGS="$(deb_flags default -Wall -DXML_GE=1)" -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
    # The allocation tracker is compiled in only with XML_GE=1 (its functions are exported
    # either way): its debugging switch, read in that code alone, tells.
    local strings; strings=$(strings "$prefix"/bin/libexpat*.dll)
    grep -q EXPAT_MALLOC_DEBUG <<< "$strings" || { echo "expat was built without XML_GE=1" >&2; exit 1; }
}

build_zlib() {
    local dir; dir=$(fetch zlib)
    # debian/rules: -Wall -D_REENTRANT -O3, and -DUNALIGNED_OK on amd64. Its CMake file
    # names the import library libzlib; Qt's and GDAL's checks ask for libz. Debian's
    # source leaves out win32/, whose version resource the DLL's rule compiles: a plain one.
    mkdir -p "$dir/win32"
    [ -f "$dir/win32/zlib1.rc" ] || printf '%s\n' '#include <winver.h>' '#include "zlib.h"' \
        'VS_VERSION_INFO VERSIONINFO FILEVERSION ZLIB_VER_MAJOR,ZLIB_VER_MINOR,ZLIB_VER_REVISION,0' \
        'BEGIN BLOCK "StringFileInfo" BEGIN BLOCK "040904E4" BEGIN' \
        'VALUE "FileDescription", "zlib data compression library"' 'VALUE "FileVersion", ZLIB_VERSION' \
        'END END BLOCK "VarFileInfo" BEGIN VALUE "Translation", 0x409, 1252 END END' > "$dir/win32/zlib1.rc"
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$(deb_flags default -Wall -D_REENTRANT -O3 -DUNALIGNED_OK)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags" -DINSTALL_PKGCONFIG_DIR="$prefix/lib/pkgconfig"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
    cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
    rm -f "$prefix/lib/libzlibstatic.a"
}

build_libpng() {
    local dir; dir=$(fetch libpng1.6)
    # debian/rules: hardening=+all, CPPFLAGS appended to CFLAGS.
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$(deb_flags +all)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.dll.a"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_pcre2() {
    local dir; dir=$(fetch pcre2)
    # debian/rules: the 16- and 32-bit libraries (Qt takes the 16-bit one), JIT on amd64,
    # the POSIX functions renamed.
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_C_FLAGS="$(deb_flags default -Dregcomp=PCRE2regcomp -Dregexec=PCRE2regexec -Dregerror=PCRE2regerror -Dregfree=PCRE2regfree)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags" -DBUILD_SHARED_LIBS=ON -DBUILD_STATIC_LIBS=OFF \
        -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=ON -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF \
        -DPCRE2_BUILD_TESTS=OFF
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_tiff() {
    local dir; dir=$(fetch tiff)
    # debian/rules: hardening=+all, -Wall -pedantic -D_REENTRANT. Its codecs are zlib's
    # (Deflate, which PROJ's GeoTIFF grids use) and the built-in ones; Debian's JPEG,
    # JBIG, LZMA, ZSTD, WebP and libdeflate codecs are left out, as no grid the tool
    # reads needs them.
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$(deb_flags +all -Wall -pedantic -D_REENTRANT)" \
        -DCMAKE_SHARED_LINKER_FLAGS="$deb_ldflags" -DBUILD_SHARED_LIBS=ON -Dtiff-tools=OFF -Dtiff-tests=OFF \
        -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlzma=OFF \
        -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dlerc=OFF -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.dll.a"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_sqlite3() {
    local dir; dir=$(fetch sqlite3)
    # The amalgamation is made on the host (its tools run there), then compiled alone.
    mkdir -p "$dir/build-host"
    (cd "$dir/build-host" && ../configure --disable-tcl >&2 && make sqlite3.c sqlite3.h sqlite3ext.h >&2)
    mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
    # debian/rules: hardening=+all, and its list of SQLITE_ options (configure adds the
    # math functions).
    # shellcheck disable=SC2046
    $host-gcc -shared $(deb_flags +all -O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA \
        -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 \
        -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW \
        -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 \
        -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 \
        -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB \
        -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_ENABLE_MATH_FUNCTIONS=1) $deb_ldflags "$dir/build-host/sqlite3.c" \
        -o "$prefix/bin/libsqlite3-0.dll" -Wl,--out-implib,"$prefix/lib/libsqlite3.dll.a"
    cp "$dir/build-host/sqlite3.h" "$dir/build-host/sqlite3ext.h" "$prefix/include/"
    # What PROJ's pkg-config file asks for.
    mkdir -p "$prefix/lib/pkgconfig"
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: SQLite\nDescription: SQL database engine\nVersion: %s\nLibs: -L${libdir} -lsqlite3\nCflags: -I${includedir}\n' \
        "$prefix" "$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"/\1/p' "$dir/build-host/sqlite3.h")" > "$prefix/lib/pkgconfig/sqlite3.pc"
}

build_iconv() {
    # Debian has no iconv for mingw: the project's own, over the Windows code pages.
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$root/scripts/windows/iconv.h" "$root/scripts/windows/localcharset.h" "$prefix/include/"
    $host-gcc -O2 -c "$root/scripts/windows/iconv.c" -I "$root/scripts/windows" -o "$prefix/lib/iconv.o"
    $host-ar rcs "$prefix/lib/libiconv.a" "$prefix/lib/iconv.o"
    cp "$prefix/lib/libiconv.a" "$prefix/lib/libcharset.a"
    rm "$prefix/lib/iconv.o"
}

build_freexl() {
    local dir; dir=$(fetch freexl)
    mkdir -p "$dir/build-win"
    # Static only: linked into GDAL's DLL, whose exports it would otherwise replace.
    (cd "$dir/build-win" &&
        CFLAGS="$(deb_flags +all)" CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib $deb_ldflags" LIBS="-liconv -lcharset" \
        ../configure --host=$host --prefix="$prefix" --disable-shared --enable-static >&2 &&
        make -j "$jobs" >&2 && make install >&2)
}

build_geographiclib() {
    local dir; dir=$(fetch geographiclib)
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" "${debian_cmake[@]}" -DBUILD_SHARED_LIBS=ON -DGEOGRAPHICLIB_LIB_TYPE=SHARED \
        -DBUILD_DOCUMENTATION=OFF -DEXAMPLEDIR= -DMANDIR= -DDOCDIR= -DBINDIR= -DSBINDIR= -DCMAKEDIR=lib/cmake/GeographicLib
    cmake --build "$dir/build-win" -j "$jobs" --target GeographicLib_SHARED 2>/dev/null \
        || cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_proj() {
    local dir; dir=$(fetch proj)
    # proj.db is made by the host's sqlite3.
    # With libtiff, for the user's GeoTIFF grids.
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" "${debian_cmake[@]}" -DENABLE_TIFF=ON -DENABLE_CURL=OFF -DBUILD_TESTING=OFF \
        -DBUILD_APPS=OFF -DBUILD_SHARED_LIBS=ON -DEXE_SQLITE3=/usr/bin/sqlite3 \
        -DTIFF_INCLUDE_DIR="$prefix/include" -DTIFF_LIBRARY="$prefix/lib/libtiff.dll.a" \
        -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_gdal() {
    local dir; dir=$(fetch gdal)
    local drivers=()
    for d in XLSX XLS ODS CSV SQLITE GPKG DXF KML GEOJSON MEM; do drivers+=("-DOGR_ENABLE_DRIVER_$d=ON"); done
    cmake -S "$dir" -B "$dir/build-win" "${cmake_cross[@]}" "${debian_cmake[@]}" -DBUILD_SHARED_LIBS=ON -DBUILD_APPS=OFF -DBUILD_TESTING=OFF \
        -DBUILD_PYTHON_BINDINGS=OFF -DBUILD_JAVA_BINDINGS=OFF -DBUILD_CSHARP_BINDINGS=OFF \
        -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_SQLITE3=ON -DGDAL_USE_EXPAT=ON -DGDAL_USE_FREEXL=ON \
        -DGDAL_USE_ICONV=ON -DIconv_INCLUDE_DIR="$prefix/include" -DIconv_LIBRARY="$prefix/lib/libiconv.a" \
        -DIconv_IS_BUILT_IN=OFF -DGDAL_USE_ZLIB=ON -DGDAL_USE_ZLIB_INTERNAL=OFF -DGDAL_USE_TIFF=ON -DGDAL_USE_TIFF_INTERNAL=OFF \
        -DGDAL_USE_PNG=ON -DGDAL_USE_PNG_INTERNAL=OFF -DGDAL_USE_GEOTIFF_INTERNAL=ON \
        -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.dll.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
        -DTIFF_INCLUDE_DIR="$prefix/include" -DTIFF_LIBRARY="$prefix/lib/libtiff.dll.a" \
        -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.dll.a" \
        -DGDAL_USE_JSONC_INTERNAL=ON -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF "${drivers[@]}" \
        -DPROJ_INCLUDE_DIR="$prefix/include" -DPROJ_LIBRARY="$prefix/lib/libproj.dll.a" \
        -DSQLite3_INCLUDE_DIR="$prefix/include" -DSQLite3_LIBRARY="$prefix/lib/libsqlite3.dll.a" \
        -DFREEXL_INCLUDE_DIR="$prefix/include" -DFREEXL_LIBRARY="$prefix/lib/libfreexl.a" \
        -DCMAKE_CXX_STANDARD_LIBRARIES="-L$prefix/lib -liconv" -DCMAKE_C_STANDARD_LIBRARIES="-L$prefix/lib -liconv"
    cmake --build "$dir/build-win" -j "$jobs"
    cmake --install "$dir/build-win"
}

build_qtbase() {
    local dir; dir=$(fetch qtbase-opensource-src)
    mkdir -p "$dir/build-win"
    # Debian's source lacks the bundled SQLite and wintab.
    (cd "$dir/build-win" &&
        ../configure -prefix "$prefix" -extprefix "$prefix" -hostprefix "$prefix/host" -xplatform win32-g++ \
            -device-option CROSS_COMPILE=$host- -opensource -confirm-license -release -shared -strip \
            -nomake examples -nomake tests -no-opengl -no-dbus -no-icu -no-openssl -no-sql-sqlite -no-sql-odbc \
            -no-feature-tabletevent -system-zlib -system-libpng -system-pcre -qt-libjpeg -qt-harfbuzz -qt-freetype \
            -I "$prefix/include" -L "$prefix/lib" \
            QMAKE_CFLAGS="$(deb_flags default)" QMAKE_CXXFLAGS="$(deb_flags default)" QMAKE_LFLAGS="$deb_ldflags" >&2 &&
        make -j "$jobs" >&2 &&
        # Its install rules name the pkg-config files by a path through the build
        # folder's own name, one level too deep.
        ln -sfn . build-win &&
        make install >&2)
}

build_headers() {
    # Boost and Eigen are headers; Debian's serve as they are.
    mkdir -p "$prefix/include"
    ln -sfn /usr/include/boost "$prefix/include/boost"
    ln -sfn /usr/include/eigen3 "$prefix/include/eigen3"
}

for step in headers expat zlib libpng pcre2 tiff sqlite3 iconv freexl geographiclib proj gdal qtbase; do
    if built "$step"; then
        log "$step: built already"
        continue
    fi
    log "building $step"
    start=$(date +%s)
    "build_$step"
    done_with "$step"
    log "$step: $(( $(date +%s) - start )) s"
done
[ "$what" = deps ] && exit 0

# --- The project ------------------------------------------------------------------
# Found in the prefix: Qt through its CMake files, GeographicLib and GDAL through
# pkg-config, Boost and Eigen as headers.
build=${GKCONVERT_WINDOWS_BUILD:-$root/build-windows}
log "building the project in $build"
start=$(date +%s)
# A build made on another prefix (its recipe or versions changed) keeps that prefix's
# paths in its cache (pkg-config's among them): configured afresh.
if [ -f "$build/CMakeCache.txt" ] && [ "$(cat "$build/.windows-prefix" 2>/dev/null)" != "$prefix" ]; then
    log "the build in $build was made on another prefix: configured afresh"
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
mkdir -p "$build"
echo "$prefix" > "$build/.windows-prefix"
# ccache, where the machine has it, for the project's own rebuilds.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= \
cmake -S "$root" -B "$build" "${cmake_cross[@]}" "${launcher[@]}" -DCMAKE_INSTALL_PREFIX=/ \
    -DGKCONVERT_BUILD_TESTS="${GKCONVERT_WINDOWS_TESTS:-OFF}" -DGKCONVERT_BUILD_BENCH=OFF \
    -DEigen3_DIR=/usr/share/eigen3/cmake -DBoost_INCLUDE_DIR="$prefix/include"
cmake --build "$build" -j "$jobs"
log "project: $(( $(date +%s) - start )) s"
[ "$what" = project ] && exit 0

start=$(date +%s)
"$root/scripts/package-windows.sh" "$build" "$prefix"
log "package: $(( $(date +%s) - start )) s"
