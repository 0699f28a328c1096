#!/usr/bin/env bash
# What checkpoints cost: tessel_learn with --checkpoint-every 0 (none) against the default and
# other intervals, on the example grammars at 10 000 sentences (scripts/make_corpora.sh, seed 1),
# timed by farm-bench in alternating pairs (median CPU seconds, user + system).
#
#   bash bench/bench_checkpoint.sh [GRAMMARS] [INTERVALS]
#
# GRAMMARS defaults to "nested quest", INTERVALS to "2000 500". BUILD (default build/) names the
# build; RUNS (default 3) the pairs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "bench_checkpoint: $*" >&2; exit 2; }
build=$(cd "${BUILD:-$root/build}" && pwd)
learn=$build/learn/tessel_learn
[ -x "$learn" ] || die "$learn is missing; build it first"
command -v farm-bench > /dev/null || die "farm-bench is not on PATH"
grammars=${1:-nested quest}
intervals=${2:-2000 500}
runs=${RUNS:-3}
out=$root/bench/data/checkpoint
mkdir -p "$out"
BUILD=$build SIZES="10000" bash "$root/scripts/make_corpora.sh" "$out/corpora" 1 > "$out/corpora.log" 2>&1 ||
  die "making the corpora failed; see $out/corpora.log"

printf '| grammar | --checkpoint-every | checkpoints | median CPU s without | median CPU s with | cost (median of pair ratios) |\n'
printf '|---|---|---|---|---|---|\n'
for g in $grammars; do
  project=$out/projects/$g
  if [ ! -s "$project/c.grp" ]; then
    mkdir -p "$project"
    "$build/hal/tessel" -f "$out/corpora/$g/10000.txt" -o "$project/c" > "$project/tessel.log" 2>&1 || die "tessel failed on $g"
  fi
  for every in $intervals; do
    rm -rf "$out/o"
    "$learn" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/o" --quiet --checkpoint-every "$every" \
      > /dev/null 2>&1
    paths=$(grep -o '"search_paths": [0-9]*' "$out/o/summary.json" | grep -o '[0-9]*$')
    # One every interval within the epoch and one at its end (besides the mark as the run begins,
    # which holds no learning state).
    checkpoints=$(( 1 + (paths - 1) / every ))
    report=$(farm-bench -n "$runs" --timeout 3600 \
      --vs "$learn --index $project/c.idx --graph $project/c.grp --output $out/b --quiet --checkpoint-every 0" \
      -- "$learn" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/a" --quiet --checkpoint-every "$every")
    echo "$report" > "$out/farm-$g-$every.txt"
    # Rows "A cpu s MIN MEDIAN MAX" and "A/B cpu MIN MEDIAN MAX": the medians, and the spread of
    # the pair ratios.
    with=$(echo "$report" | awk '$1 == "A" && $2 == "cpu" { print $5 }')
    without=$(echo "$report" | awk '$1 == "B" && $2 == "cpu" { print $5 }')
    ratio=$(echo "$report" | awk '$1 == "A/B" && $2 == "cpu" {
      printf "%+.1f%% (pairs %+.1f%% to %+.1f%%)", ($4 - 1) * 100, ($3 - 1) * 100, ($5 - 1) * 100 }')
    printf '| %s | %s | %s | %s | %s | %s |\n' "$g" "$every" "$checkpoints" "$without" "$with" "${ratio:-?}"
  done
done
