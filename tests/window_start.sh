#!/usr/bin/env bash
# The window's working folder: started in its own program's folder (as a shortcut with
# no working folder starts it) it moves to the user's Documents, where the batch page's
# result files can be written; started anywhere else it stays there.
# Usage: window_start.sh PATH-TO-gkconvert   (Linux: reads the process's /proc/PID/cwd)
set -u
window=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/program" "$work/elsewhere"
cp "$window" "$work/program/gkconvert"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config QT_QPA_PLATFORM=offscreen
failures=0
# Waits for the window to be up (its settings folder made, or 30 s), then its folder.
folderOf() {  # folderOf START-FOLDER
    (cd "$1" && exec "$work/program/gkconvert" >/dev/null 2>&1) &
    pid=$!
    for _ in $(seq 300); do
        [ "$(readlink "/proc/$pid/cwd")" != "$1" ] && break
        [ -e "$work/home/.config/gkconvert" ] && break
        sleep 0.1
    done
    readlink "/proc/$pid/cwd"
    kill $pid; wait $pid 2>/dev/null
}
got=$(folderOf "$work/program")
[ "$got" = "$work/home/Documents" ] || { echo "FAIL started in its program's folder: in $got"; failures=1; }
got=$(folderOf "$work/elsewhere")
[ "$got" = "$work/elsewhere" ] || { echo "FAIL started elsewhere: in $got"; failures=1; }
[ $failures -eq 0 ] && echo "the window's working folder: as started, or Documents for its own"
exit $failures
