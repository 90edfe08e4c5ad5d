#!/usr/bin/env bash
# Retakes docs/single.png, docs/batch.png, docs/survey.png, docs/map.png, docs/transform.png,
# docs/zonechange.png, docs/grid.png and docs/calc.png under Xvfb with the CJK font, with the
# nearest-place service running, and docs/report.png from the command line's PDF report.
# Build first: scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./build/regeo-service </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill $pid' EXIT
until (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; do
    kill -0 $pid || { echo "regeo-service did not start" >&2; exit 1; }
    sleep 0.05
done
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" ./build/docs/readme_screenshots docs
# The report to sign, as the command line writes it: its first page.
tf=tests/data/transform
./build/gkconvert-cli --fit helmert-7 --datum beijing1954 --to-datum cgcs2000 --convention position-vector \
    --check "$tf/check.txt" --project 大丰区控制网改算 --organization 某测绘院 --limit 0.05 \
    --report /tmp/gkconvert-report.pdf "$tf/blunder.txt" > /dev/null
pdftoppm -r 80 -png -f 1 -l 1 -singlefile /tmp/gkconvert-report.pdf docs/report
rm -f /tmp/gkconvert-report.pdf
