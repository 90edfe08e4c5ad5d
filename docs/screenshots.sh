#!/usr/bin/env bash
# Retakes docs/single.png and docs/batch.png under Xvfb with the CJK font, with the
# nearest-place service running. Build first: scripts/setup.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./build/regeo-service </dev/null >/dev/null 2>&1 &
pid=$!
trap 'kill $pid' EXIT
sleep 0.5
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" ./build/docs/readme_screenshots docs
