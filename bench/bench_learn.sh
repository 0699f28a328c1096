#!/usr/bin/env bash
# Learning speed and memory: one process call for every trail of corpora of 1 000, 10 000 and
# 100 000 sentences generated from the sample grammar (examples/make_sample_corpus.py, seed 1),
# with window 4, eta 0.9, p-value 0.01, least length 2, coverage 0.65, flow threshold 0.
# Prints CPU seconds per trail and peak memory per corpus.
#
#   bash bench/bench_learn.sh [SIZES...]        (default: 1000 10000 100000)
#
# BUILD names the build directory (default build/, made by scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
data=$root/bench/data/learn
if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; fi
mkdir -p "$data"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

printf '%10s %8s %10s %12s %10s %9s\n' sentences patterns cpu_s ms_per_trail peak_MiB stored
for n in "${sizes[@]}"; do
  dir=$data/$n
  mkdir -p "$dir"
  if [ ! -f "$dir/graph.dat" ]; then
    python3 "$root/examples/make_sample_corpus.py" "$n" 1 > "$dir/corpus.txt"
    (cd "$dir" && "$build/hal/tessel" -f corpus.txt -o s > /dev/null && cp s.grp graph.dat)
  fi
  report=$("$build/bench/bench_learn" "$dir" s.idx 4 2>&1 > /dev/null | grep -E '^(trails|learning)')
  calls=$(echo "$report" | sed -n 's/.*calls that stored \([0-9]*\).*/\1/p')
  patterns=$(echo "$report" | sed -n 's/.*  patterns \([0-9]*\).*/\1/p')
  cpu=$(echo "$report" | sed -n 's/^learning: \([0-9.]*\) CPU s.*/\1/p')
  per=$(echo "$report" | sed -n 's/.*, \([0-9.]*\) ms per trail.*/\1/p')
  kib=$(echo "$report" | sed -n 's/.*peak \([0-9]*\) KiB.*/\1/p')
  printf '%10s %8s %10s %12s %10s %9s\n' "$n" "$patterns" "$cpu" "$per" "$((kib / 1024))" "$calls"
done
