#!/usr/bin/env bash
# service_fixture.sh start|stop SERVICE PORT STATE-DIR
# Starts regeo-service in the background for the tests that need it, waits until it
# listens, and stops it again.
set -u
action=$1 service=$2 port=$3 state=$4
mkdir -p "$state"
case $action in
start)
    "$service" --port "$port" </dev/null >/dev/null 2>"$state/service.log" &
    echo $! > "$state/service.pid"
    for _ in $(seq 100); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            exit 0
        fi
        sleep 0.05
    done
    echo "regeo-service did not start:" >&2
    cat "$state/service.log" >&2
    exit 1
    ;;
stop)
    [ -f "$state/service.pid" ] || exit 0
    pid=$(cat "$state/service.pid")
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$state/service.pid"; exit 0; }
        sleep 0.05
    done
    echo "regeo-service did not stop on SIGTERM" >&2
    kill -KILL "$pid"
    exit 1
    ;;
esac
