#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine for ctest:
#   wine-qtest.sh SECONDS PROGRAM [ARGUMENTS...]
# Wine hands a Windows program no QT_ variable of the Unix side unless it is named
# WINEQT_…, and under Wine Qt Test writes nothing to a redirected standard output: the
# log goes to a file beside the program (left there, so that a run that hung can be
# read), printed once the program has ended. The tests run as on a Chinese Windows, so
# what Qt Test writes of their messages is GBK (the names of rows are the sources' UTF-8):
# each line is printed as UTF-8.
#
# The program's own standard streams go to a file too, never to ctest's pipe: the Wine
# processes a program may start (the wineserver, the prefix's services) inherit them and
# outlive it, and ctest would wait for them as for the test. The program is given
# SECONDS, less than ctest's time-out, so that a test that hangs still has its log
# printed, with the test it was in.
set -u
limit=$1
program=$2
shift 2
for v in $(compgen -e | grep '^QT_'); do
    export "WINE$v=${!v}"
done
readable() {
    tr -d '\r' < "$1" | perl -MEncode -ne 'my $copy = $_;
        print(eval { decode("UTF-8", $copy, Encode::FB_CROAK); 1 } ? $_ : encode("UTF-8", decode("cp936", $_)))'
}
log=${program%.exe}.log
streams=${program%.exe}.out
rm -f "$log" "$streams"
timeout --kill-after=10 "$limit" wine "$program" -o "$log,txt" "$@" </dev/null >"$streams" 2>&1
status=$?
[ -f "$log" ] && readable "$log"
if [ -s "$streams" ]; then
    echo "--- the program's standard output and error:"
    readable "$streams"
fi
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "--- ended after $limit s: still running (the last line above is where it was)"
fi
exit $status
