#!/usr/bin/env bash
# Rewiring the patterns learned from 10 000 generated sentences: time per rewired occurrence, and
# how it grows with the corpus (10 000 and 100 000 sentences).
#
# The patterns are learned once, from the first TRAILS sentences of the 10 000 sentence corpus
# (learning searches the whole graph), and that same store is then rewired into the graph of each
# corpus (bench_learn with REWIRE 2): the work per occurrence is compared on equal patterns. Both
# corpora come from one generator and seed, so they share their lexicon and the larger begins
# with the smaller. With "each" as the second argument, the script also learns from the first
# TRAILS sentences of each corpus and rewires what each run learned (REWIRE 1); that takes long
# on the larger corpus. Corpora and projects are made under bench/data/ when they are missing.
#
#   bash bench/bench_rewire.sh [TRAILS [each]]          TRAILS: search paths to learn from (2000)
#   BUILD=/path/to/build bash bench/bench_rewire.sh     a configured build directory (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trails=${1:-2000}
each=${2:-}
if [ -n "${BUILD:-}" ]; then
  build=$BUILD
  cmake --build "$build" -j2 --target tessel bench_learn >/dev/null
else
  build=$root/build
  bash "$root/scripts/build.sh"
fi
data=$root/bench/data
sizes=(10000 100000)

for sentences in "${sizes[@]}"; do
  dir=$data/rewire-$sentences
  mkdir -p "$dir"
  if [ ! -s "$dir/graph.dat" ] || [ ! -s "$dir/corpus.idx" ]; then
    echo "making a corpus of $sentences sentences and its project in $dir"
    python3 "$root/examples/make_sample_corpus.py" "$sentences" 1 >"$dir/corpus.txt"
    (cd "$dir" && "$build/hal/tessel" -f corpus.txt -o corpus >/dev/null && cp corpus.grp graph.dat)
  fi
  # A patterns file left in the directory would be loaded before learning.
  rm -f "$dir/patterns.dat"
done
if ! cmp -s "$data/rewire-10000/corpus.idx" "$data/rewire-100000/corpus.idx"; then
  echo "the two corpora have different lexicons: one store of patterns cannot mean the same in both" >&2
  exit 1
fi

# The figures bench_learn prints on standard error: field n of the line that begins with key.
figure() { awk -v k="$1" -v n="$2" '$1 == k { print $n }' "$3"; }
learned() {
  echo "  learned: $(figure trails 8 "$1") patterns, $(figure trails 10 "$1") classes;" \
       "learning $(figure learning: 2 "$1") CPU s ($(figure learning: 5 "$1") ms per search path)"
}
rewired() {
  echo "  rewiring: $(figure rewiring: 2 "$1") CPU s, peak $(figure rewiring: 6 "$1") KiB"
  echo "  $(grep '^rewired:' "$1")"
}
growth() {
  awk -v a="$(figure rewired: 7 "$1")" -v b="$(figure rewired: 7 "$2")" \
      -v s="$(figure rewiring: 2 "$1")" -v t="$(figure rewiring: 2 "$2")" 'BEGIN {
    printf "  growth from 10 000 to 100 000 sentences: time per occurrence x %.2f, rewiring time x %.2f\n", b / a, t / s
  }'
}

small=$data/rewire-10000
echo "learning from the first $trails of 10000 sentences"
"$build/bench/bench_learn" "$small" corpus.idx 4 "$trails" 0 >"$small/learn.console" 2>"$small/learn.figures"
learned "$small/learn.figures"
cp "$small/learnedpatterns.dat" "$data/rewire-patterns.dat"

echo "rewiring that store into each graph"
for sentences in "${sizes[@]}"; do
  dir=$data/rewire-$sentences
  cp "$data/rewire-patterns.dat" "$dir/patterns.dat"
  "$build/bench/bench_learn" "$dir" corpus.idx 4 0 2 >"$dir/same.console" 2>"$dir/same.figures"
  rm -f "$dir/patterns.dat"
  echo " $sentences sentences:"
  rewired "$dir/same.figures"
done
growth "$small/same.figures" "$data/rewire-100000/same.figures"

if [ "$each" = each ]; then
  echo "learning from the first $trails sentences of each corpus and rewiring what it learned"
  for sentences in "${sizes[@]}"; do
    dir=$data/rewire-$sentences
    "$build/bench/bench_learn" "$dir" corpus.idx 4 "$trails" 1 >"$dir/each.console" 2>"$dir/each.figures"
    echo " $sentences sentences:"
    learned "$dir/each.figures"
    rewired "$dir/each.figures"
  done
  growth "$small/each.figures" "$data/rewire-100000/each.figures"
fi
