#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine for ctest. Wine hands a Windows
# program no QT_ variable of the Unix side unless it is named WINEQT_…, and under Wine
# Qt Test writes nothing to a redirected standard output: the log goes to a file beside
# the program (left there, so that a test ctest ended for its time-out can be read),
# printed once the program has ended.
set -u
for v in $(compgen -e | grep '^QT_'); do
    export "WINE$v=${!v}"
done
log=${1%.exe}.log
rm -f "$log"
wine "$1" -o "$log,txt" "${@:2}"
status=$?
tr -d '\r' < "$log"
exit $status
