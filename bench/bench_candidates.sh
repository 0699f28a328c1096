#!/usr/bin/env bash
# Candidate extraction per window (getTrailsFamily, lookForEquivalenceClasses, extractPatterns)
# along the first search paths of corpora of 10 000 and 100 000 sentences from the sample grammar
# (examples/make_sample_corpus.py, one seed: the smaller corpus is the start of the larger, so
# both runs walk the same search paths over a graph ten times larger). Corpora and projects are
# made under bench/data/candidates/ when missing.
#
#   [BUILD=dir] bash bench/bench_candidates.sh [TRAILS [WINDOW [MODE]]]
#
# TRAILS defaults to 1000, WINDOW to 4; MODE "driver" times the driver's window step instead.
# BUILD names a configured build directory (default build/, made by scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trails=${1:-1000}
window=${2:-4}
mode=${3:-steps}
if [ -n "${BUILD:-}" ]; then
  build=$BUILD
  cmake --build "$build" -j 2 --target tessel bench_candidates >/dev/null
else
  build=$root/build
  bash "$root/scripts/build.sh" >/dev/null
fi
data=$root/bench/data/candidates
seed=1

for sentences in 10000 100000; do
  dir=$data/s$sentences
  mkdir -p "$dir"
  if [ ! -s "$dir/corpus.txt" ]; then
    python3 "$root/examples/make_sample_corpus.py" "$sentences" "$seed" >"$dir/corpus.txt.tmp"
    mv "$dir/corpus.txt.tmp" "$dir/corpus.txt"
  fi
  if [ ! -s "$dir/graph.dat" ] || [ "$dir/graph.dat" -ot "$dir/corpus.txt" ]; then
    (cd "$dir" && "$build/hal/tessel" -f corpus.txt -o sample >/dev/null)
    cp "$dir/sample.grp" "$dir/graph.dat"
  fi
  rm -f "$dir/patterns.dat"  # no classes: each window end is a single vertex
  "$build/bench/bench_candidates" "$dir" sample.idx "$trails" "$window" "$mode" >/dev/null 2>"$dir/figures.txt"
done

value() { awk -v k="$2" '$1 == k { print $2 }' "$data/s$1/figures.txt"; }
echo "search paths: first $trails trails, window $window, mode $mode"
if [ "$mode" = steps ]; then
  printf '%-10s %8s %8s %10s %9s %11s %8s %9s %9s %9s %9s\n' sentences edges windows rows max_rows candidates cpu_s \
    gather_s extract_s us/window peak_MiB
else
  printf '%-10s %8s %8s %11s %8s %9s %9s\n' sentences edges windows candidates cpu_s us/window peak_MiB
fi
for sentences in 10000 100000; do
  edges=$(grep -c '^a' "$data/s$sentences/graph.dat")
  peak=$(awk -v k="$(value $sentences peak_kib)" 'BEGIN { printf "%.0f", k / 1024 }')
  if [ "$mode" = steps ]; then
    printf '%-10s %8s %8s %10s %9s %11s %8s %9s %9s %9s %9s\n' "$sentences" "$edges" "$(value $sentences windows)" \
      "$(value $sentences rows)" "$(value $sentences max_rows)" "$(value $sentences candidates)" \
      "$(value $sentences cpu_seconds)" "$(value $sentences gather_cpu_seconds)" \
      "$(value $sentences extract_cpu_seconds)" "$(value $sentences us_per_window)" "$peak"
  else
    printf '%-10s %8s %8s %11s %8s %9s %9s\n' "$sentences" "$edges" "$(value $sentences windows)" \
      "$(value $sentences candidates)" "$(value $sentences cpu_seconds)" "$(value $sentences us_per_window)" "$peak"
  fi
done
small=$(value 10000 us_per_window)
large=$(value 100000 us_per_window)
awk -v a="$small" -v b="$large" 'BEGIN { if (a > 0) printf "time per window grows %.1f times for a corpus 10 times larger\n", b / a }'
