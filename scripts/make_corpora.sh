#!/usr/bin/env bash
# Converts the example grammars with tessel_cfg and generates from each a corpus of 1 000 and one
# of 10 000 sentences in the form tessel reads (each sentence's words, then "#"), with the gold
# bracketing of every sentence beside it.
#
#   bash scripts/make_corpora.sh [OUTDIR [SEED]]
#
# OUTDIR (default build/corpora) receives, per grammar NAME (small, toy, nested):
#   NAME/target/        the converted project (NAME.idx, graph.dat, patterns.dat)
#   NAME/N.txt          the corpus of N sentences
#   NAME/N.gold         its gold bracketing, one sentence per line
# BUILD names a build directory whose programs to use (default build/, made by scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
outdir=$(mkdir -p "${1:-$root/build/corpora}" && cd "${1:-$root/build/corpora}" && pwd)
seed=${2:-1}
if [ -n "${BUILD:-}" ]; then
  build=$(cd "$BUILD" && pwd)
else
  bash "$root/scripts/build.sh"
  build=$root/build
fi
cfg=$build/cfg/tessel_cfg
grammar=$build/grammar/tessel_grammar

for name in small toy nested; do
  dir=$outdir/$name
  mkdir -p "$dir/target"
  (cd "$dir/target" && "$cfg" -g "$root/examples/${name}_grammar.txt" -l "$root/examples/${name}_lexicon.txt" \
      -o "$name" >/dev/null)
  for n in 1000 10000; do
    tmp=$dir/.$n.tmp
    "$grammar" generate "$dir/target" -n "$n" --seed "$seed" --brackets > "$tmp" 2> "$dir/$n.generate.log"
    cut -f1 "$tmp" | sed 's/$/ #/' > "$dir/.$n.txt.tmp"
    cut -f2 "$tmp" > "$dir/.$n.gold.tmp"
    mv "$dir/.$n.txt.tmp" "$dir/$n.txt"
    mv "$dir/.$n.gold.tmp" "$dir/$n.gold"
    rm -f "$tmp"
    echo "$name: $n sentences, $(wc -w < "$dir/$n.txt") tokens -> $dir/$n.txt, $dir/$n.gold ($(cat "$dir/$n.generate.log"))"
  done
done
