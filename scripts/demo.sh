#!/usr/bin/env bash
# Installs what is missing, builds tessel, turns the bundled sample corpus into a project with
# tessel (index file and graph file), learns patterns and equivalence classes from it with
# tessel_learn, and prints the first learned patterns spelled in words, the counts, and where the
# learned project is.
#
#   bash scripts/demo.sh [CORPUS [DEMO_DIR]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(realpath "${1:-$root/examples/sample_corpus.txt}")
outdir=${2:-$root/build/demo}
bash "$root/scripts/build.sh"
mkdir -p "$outdir"
outdir=$(realpath "$outdir")
cd "$outdir"

echo "== tessel: corpus -> project (sample.idx, sample.grp)"
"$root/build/hal/tessel" -f "$corpus" -o sample > tessel.log
cat tessel.log

echo
echo "== tessel_learn: project -> learned project ($outdir/learned)"
# Epochs until one stores no new pattern; progress on standard error, the summary on standard output.
"$root/build/learn/tessel_learn" --index sample.idx --graph sample.grp --output learned --epochs 0 | tee learn.log

tokens=$(sed -n 's/^Number of tokens: //p' tessel.log)
words=$(($(wc -l < sample.idx) - 1))
sentences=$(awk '$1 == "a" && $3 == 0' sample.grp | wc -l)
patterns=$(wc -l < learned/patterns.txt)
echo
echo "Summary"
echo "  corpus:          $corpus"
echo "  sentences:       $sentences (trails ending in the end vertex)"
echo "  tokens:          $tokens (sentence markers included)"
echo "  distinct tokens: $words (lexicon entries besides <EOL>, sentence markers among them)"
echo "  learned:         $(sed -n 's/^Learned \([0-9]* patterns* and [0-9]* equivalence class[a-z]*\).*/\1/p' learn.log)"
echo "  all patterns:    $outdir/learned/patterns.txt ($patterns, spelled in words)"
echo "  learned project: $outdir/learned (sample.idx, graph.dat, patterns.dat)"
echo "  reports:         report.txt (pattern table), summary.json, learning.log, console.log"
echo "  learn again:     $root/build/learn/tessel_learn --project $outdir/learned --output $outdir/learned2"
