#!/usr/bin/env bash
# Loads and converts 100,000 and 1,000,000 lines in the real window, offscreen, each
# size in a process of its own so that the peak memory is that of one run.
# Usage: bench/window.sh [--line-by-line]   (build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
./build/bench/window_bench 100000 "$@"
./build/bench/window_bench 1000000
