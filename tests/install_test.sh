#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the layout, the desktop file, and
# that the installed service finds the installed table, not the source tree's.
# Usage: install_test.sh BUILD-DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$prefix"' EXIT
pid=""
failures=0 passes=0
check() { if eval "$2"; then passes=$((passes + 1)); else failures=$((failures + 1)); echo "FAIL $1"; fi; }

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "0 passed, 1 failed"; exit 1; }
for f in bin/gkconvert bin/gkconvert-cli bin/regeo-service; do
    check "$f installed and executable" "[ -x '$prefix/$f' ]"
done
for f in share/gkconvert/places.tsv share/gkconvert/outlines.txt share/gkconvert/places-LICENSE.txt share/applications/gkconvert.desktop \
         share/icons/hicolor/scalable/apps/gkconvert.svg share/icons/hicolor/48x48/apps/gkconvert.png \
         share/doc/gkconvert/places-LICENSE.txt; do
    check "$f installed" "[ -s '$prefix/$f' ]"
done
if command -v desktop-file-validate >/dev/null; then
    check "desktop file valid" "desktop-file-validate '$prefix/share/applications/gkconvert.desktop'"
fi

# The service's own words, read as they come until it says it listens.
coproc SERVICE { exec "$prefix/bin/regeo-service" --port 0 </dev/null 2>&1 >/dev/null; }
pid=$SERVICE_PID
while IFS= read -r -t 20 line <&"${SERVICE[0]}"; do
    printf '%s\n' "$line" >> "$prefix/service.log"
    case $line in *listening*) break ;; esac
done
check "installed service uses the installed table" "grep -qF '$prefix/bin/../share/gkconvert/places.tsv' '$prefix/service.log'"
check "installed service uses the installed outlines" "grep -qF '$prefix/bin/../share/gkconvert/outlines.txt' '$prefix/service.log'"
fit=(--fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector)
check "installed cli fits a workbook through its table module" \
    "'$prefix/bin/gkconvert-cli' ${fit[*]} '$(dirname "$0")/data/transform/workbook.xlsx' | grep -q '^tx = '"
check "installed cli converts" "[ \"\$(echo '40539189 3677506' | '$prefix/bin/gkconvert-cli')\" = '120.420391 33.221934' ]"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
