# Sourced by build-windows.sh and test-windows.sh: where the Windows dependencies live.
# GKCONVERT_WINDOWS_DEPS (default ~/.cache/gkconvert-windows-deps) holds the fetched
# sources and one prefix per set of their versions.
packages=(expat zlib libpng1.6 pcre2 tiff sqlite3 freexl geographiclib proj gdal qtbase-opensource-src)
deps_root=${GKCONVERT_WINDOWS_DEPS:-$HOME/.cache/gkconvert-windows-deps}
src=$deps_root/sources

sourceDir() { find "$src/$1" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -1; }

# The packages' versions as their fetched sources say, on one line; fails when one
# is missing.
depsVersions() {
    local p dir versions=""
    for p in "${packages[@]}"; do
        dir=$(sourceDir "$p")
        [ -n "$dir" ] || return 1
        versions+="$p=$(cd "$dir" && dpkg-parsechangelog -S Version) "
    done
    printf '%s' "$versions"
}

# The prefix those versions and the recipe that builds them key: a change of how a
# library is built (build-windows.sh) makes a new prefix rather than reusing an old one.
depsPrefix() {
    local versions; versions=$(depsVersions) || return 1
    local here; here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    printf '%s/%s' "$deps_root" "$( (printf '%s' "$versions"; sed '/^# --- The project/,$d' "$here/../build-windows.sh"; cat "$here/iconv.c") | sha256sum | cut -c1-12)"
}
