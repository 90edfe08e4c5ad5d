#!/usr/bin/env bash
# Sets up and builds, starts the nearest-place service unless something already
# listens on its port, then opens the window. The service started here stops when the
# window closes. Without a display the window opens in a virtual one (xvfb-run), where
# it runs until it is ended.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

port=8765
service_pid=""
if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    ./build/regeo-service --port "$port" </dev/null >/dev/null 2>build/regeo-service.log &
    service_pid=$!
    trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null; wait' EXIT
    trap 'exit 143' TERM INT HUP
fi

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the window under xvfb-run."
    xvfb-run -a ./build/gkconvert "$@" || status=$?
else
    ./build/gkconvert "$@" || status=$?
fi
exit $status
