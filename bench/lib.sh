# What the benchmark scripts share: sourced, not run.

# need_tools COMMAND...: installs proj-bin for cct and cs2cs, and time, when missing.
need_tools() {
    local need=()
    for tool in "$@"; do
        case $tool in
        cct | cs2cs) command -v "$tool" >/dev/null || need+=(proj-bin) ;;
        time) [ -x /usr/bin/time ] || need+=(time) ;;
        esac
    done
    if [ ${#need[@]} -gt 0 ]; then
        local sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
        $sudo apt-get install -y -q "${need[@]}" >/dev/null
    fi
}

# best COMMAND...: the best wall time of three runs and the CPU time of that run,
# seconds; $work must name a scratch folder.
best() {
    local b="" c=""
    for _ in 1 2 3; do
        /usr/bin/time -f "%e %U %S" -o "$work/time" "$@"
        read -r t u s < "$work/time"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then
            b=$t
            c=$(awk -v u="$u" -v s="$s" 'BEGIN { print u + s }')
        fi
    done
    echo "$b $c"
}
