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
window_pid=""
cleanup() {
    [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
    [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    ./build/regeo-service --port "$port" </dev/null >/dev/null 2>build/regeo-service.log &
    service_pid=$!
fi

# The window runs in the background and is waited for, so that a signal to this
# script ends the window and the service at once.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running the window under xvfb-run."
    xvfb-run -a ./build/gkconvert "$@" &
else
    ./build/gkconvert "$@" &
fi
window_pid=$!
status=0
wait "$window_pid" || status=$?
window_pid=""
exit $status
