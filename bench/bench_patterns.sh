#!/usr/bin/env bash
# Writes and reads back a store of 100 000 patterns and 100 000 classes (bench_patterns), best
# of three rounds, and reports the file and log sizes.
#
#   bash bench/bench_patterns.sh [PATTERNS [MEMBERS]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
data=$root/bench/data/patterns
bash "$root/scripts/build.sh" >/dev/null
mkdir -p "$data"

for round in 1 2 3; do
  echo "round $round"
  "$build/bench/run_timed" "$build/bench/bench_patterns" "$data" "$@" | sed 's/^/  /'
done
ls -l "$data"/patterns.dat "$data"/bench.serialized.log "$data"/bench.deserialized.log | awk '{ print "  " $5 " bytes " $9 }'
