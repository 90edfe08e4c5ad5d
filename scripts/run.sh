#!/usr/bin/env bash
# Sets up and builds, then opens the window, which starts the nearest-place service
# unless something already listens on its port and stops it again when it closes. Without a display the window opens in a virtual one
# (xvfb-run), where it runs until it is ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the window under xvfb-run."
    exec xvfb-run -a ./build/gkconvert "$@"
fi
exec ./build/gkconvert "$@"
