#!/usr/bin/env bash
# The survey page offscreen: a 1,000,000-row CSV and a 100,000-row XLSX opened,
# converted, scrolled to the end and saved, each in a process of its own so that the
# peak memory is that of one run.
# Usage: bench/survey.sh   (build first: scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
./build/bench/survey_bench 1000000 csv
./build/bench/survey_bench 100000 xlsx
