#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) much longer than CI does: up to EXECUTIONS runs each,
# at most SECONDS per target, one target at a time, and prints libFuzzer's figures per target
# (executions, rate, coverage, peak memory). The growing corpora stay in build-fuzz/work, so a
# second run goes on where the first stopped.
#
#   bash bench/bench_fuzz.sh [EXECUTIONS [SECONDS [TARGET...]]]   (default 1000000, 3600 s)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-1000000}
seconds=${2:-3600}
shift 2 || shift $# || true
FUZZ_RUNS=$runs bash "$root/scripts/fuzz.sh" "$seconds" "$@"
