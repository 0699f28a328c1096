#!/usr/bin/env bash
# Installs what is missing, builds tessel, turns the bundled sample corpus into a project
# (index file and graph file) and prints a short summary of it.
#
#   bash scripts/demo.sh [CORPUS [PROJECT_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(realpath "${1:-$root/examples/sample_corpus.txt}")
outdir=${2:-$root/build/demo}
bash "$root/scripts/build.sh"
mkdir -p "$outdir"
cd "$outdir"
"$root/build/hal/tessel" -f "$corpus" -o sample | tee tessel.log

tokens=$(sed -n 's/^Number of tokens: //p' tessel.log)
words=$(($(wc -l < sample.idx) - 1))
sentences=$(awk '$1 == "a" && $3 == 0' sample.grp | wc -l)
edges=$(awk '$1 == "a"' sample.grp | wc -l)
echo
echo "Summary"
echo "  corpus:          $corpus"
echo "  sentences:       $sentences (trails ending in the end vertex)"
echo "  tokens:          $tokens (sentence markers included)"
echo "  distinct tokens: $words (lexicon entries besides <EOL>, sentence markers among them)"
echo "  edges:           $edges"
echo "  index file:      $outdir/sample.idx"
echo "  graph file:      $outdir/sample.grp"
