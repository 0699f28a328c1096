#!/usr/bin/env bash
# The whole story on bundled data. Installs what is missing and builds tessel, then:
#   1. tessel_cfg converts an example grammar and its lexicon (examples/toy_*.txt) into a project;
#   2. tessel_grammar generate samples a corpus from it, with the gold bracketing of every sentence;
#   3. tessel turns the corpus into a project (index file and graph file);
#   4. tessel_learn learns patterns and equivalence classes from it (its default parameters);
#   5. tessel_grammar eval compares the learned grammar with the original (recall, precision, F1),
#      and parse --brackets --partial / brackets score its analyses of the corpus against the gold ones;
#   6. tessel_grammar export --dot draws one learned pattern tree, rendered to PNG by Graphviz.
# It prints the first learned patterns spelled in words, the figures, and where every output is.
#
#   bash scripts/demo.sh [GRAMMAR [SENTENCES [DEMO_DIR]]]
#
# GRAMMAR names a grammar of examples/, NAME_grammar.txt with NAME_lexicon.txt (small, toy, nested,
# agree, phrases, quest, ...; default toy: 13 words, prepositional phrases that recurse),
# SENTENCES the size of the corpus (default 10000), DEMO_DIR the output (default build/demo).
# LEARNERS=N learns with N learners combined (tessel_learn --learners N) instead of one: on the
# development grammars one learner measured better (README, "Quality"), so one is the default.
# PATTERN=ID draws that pattern instead of the one chosen (the largest learned pattern whose
# picture has at most 30 edges).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:-toy}
sentences=${2:-10000}
outdir=${3:-$root/build/demo}
case $name in
  "" | */* | .*) false ;;
  *) [ -f "$root/examples/${name}_grammar.txt" ] && [ -f "$root/examples/${name}_lexicon.txt" ] ;;
esac || {
  known=$(cd "$root/examples" && for f in *_grammar.txt; do if [ -f "${f%_grammar.txt}_lexicon.txt" ]; then printf ' %s' "${f%_grammar.txt}"; fi; done)
  echo "demo: GRAMMAR names examples/GRAMMAR_grammar.txt and examples/GRAMMAR_lexicon.txt (one of:$known); found '$name'" >&2
  exit 2
}
bash "$root/scripts/build.sh"
bin=$root/build
mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
cd "$outdir"
rm -rf target target.json corpus learned pattern.dot pattern.png

echo "== 1. tessel_cfg: examples/${name}_grammar.txt + examples/${name}_lexicon.txt -> $outdir/target"
mkdir -p target
(cd target && "$bin/cfg/tessel_cfg" -g "$root/examples/${name}_grammar.txt" -l "$root/examples/${name}_lexicon.txt" \
    -o "$name" > ../cfg.log)
"$bin/grammar/tessel_grammar" export target --json > target.json
echo "   $(grep -c . "$root/examples/${name}_lexicon.txt") words; $(python3 -c 'import json, sys; j = json.load(open(sys.argv[1])); print(len(j["patterns"]), "patterns and", len(j["classes"]), "classes")' target.json) (target.json)"

echo "== 2. tessel_grammar generate: $sentences sentences (seed 1) -> $outdir/corpus.txt, gold brackets corpus.gold"
"$bin/grammar/tessel_grammar" generate target -n "$sentences" --seed 1 --brackets > generated.txt 2> generate.log
cut -f1 generated.txt | sed 's/$/ #/' > corpus.txt
cut -f2 generated.txt > corpus.gold
rm generated.txt
head -n 3 corpus.txt | sed 's/^/   /'

echo "== 3. tessel: corpus -> project $outdir/corpus/ ($name.idx, $name.grp)"
mkdir -p corpus
(cd corpus && "$bin/hal/tessel" -f ../corpus.txt -o "$name" > ../tessel.log)
grep -v '^[0-9]*$' tessel.log | sed 's/^/   /'

learners=${LEARNERS:-1}
case $learners in
  '' | *[!0-9]* | 0) echo "demo: LEARNERS is a number of learners, 1 or more; found '$learners'" >&2; exit 2 ;;
esac
if [ "$learners" -eq 1 ]; then
  echo "== 4. tessel_learn: project -> learned project $outdir/learned/ (one learner: it measured better than eight"
  echo "   combined on the development grammars, see README 'Quality'; LEARNERS=8 tries eight)"
else
  echo "== 4. tessel_learn --learners $learners: project -> $learners learners combined in $outdir/learned/"
fi
"$bin/learn/tessel_learn" --index "corpus/$name.idx" --graph "corpus/$name.grp" --output learned --quiet \
    --learners "$learners" > learn.log
# The patterns shown and drawn: the learned project's, or with several learners the first one's.
shown=learned
[ "$learners" -eq 1 ] || shown=learned/learner-1
grep -E '^(Learned|Stopped|learner|[0-9]+ of [0-9]+ learners)' learn.log | sed 's/^/   /'

echo "== 5. tessel_grammar eval: the learned grammar against the original (1000 sentences each way, seed 7)"
"$bin/grammar/tessel_grammar" eval --target target --learned learned -n 1000 --seed 7 --json eval.json > eval.txt \
    2> eval.log
sed -n '/^measure/,$p' eval.txt | sed 's/^/   /'
sed 's/ #$//' corpus.txt | "$bin/grammar/tessel_grammar" parse learned --brackets --partial > parsed.txt 2> parse.log
"$bin/grammar/tessel_grammar" brackets --gold corpus.gold --test parsed.txt --json brackets.json > brackets.txt
echo "   bracketings of the corpus by the learned grammar, scored against the gold ones ($(cat parse.log)):"
sed -n '/^bracketing/,$p' brackets.txt | sed 's/^/   /'

echo "== 6. tessel_grammar export --dot: one learned pattern tree"
pattern=${PATTERN:-}
if [ -z "$pattern" ]; then
  best=-1
  for id in $(cut -f1 $shown/patterns.txt | tr -d P); do
    edges=$("$bin/grammar/tessel_grammar" export "$shown" --dot --pattern "$id" | grep -c -- '->' || true)
    if [ "$edges" -le 30 ] && [ "$edges" -gt "$best" ]; then best=$edges; pattern=$id; fi
  done
fi
picture="(no pattern learned)"
if [ -n "$pattern" ]; then
  "$bin/grammar/tessel_grammar" export "$shown" --dot --pattern "$pattern" > pattern.dot
  picture="$outdir/pattern.dot (P$pattern)"
  if command -v dot > /dev/null; then
    dot -Tpng pattern.dot -o pattern.png
    picture="$outdir/pattern.png (P$pattern; DOT source pattern.dot)"
  else
    picture="$picture; install Graphviz to render it: dot -Tpng pattern.dot -o pattern.png"
  fi
  grep "^P$pattern	" $shown/patterns.txt | awk -F'\t' '{ s = $1 "  " $2; if (length(s) > 150) s = substr(s, 1, 147) "..."; print "   " s }'
fi

echo
echo "First learned patterns, spelled in words ([ ] a pattern inside, { a | b } a class; all in $shown/patterns.txt):"
head -n 8 $shown/patterns.txt | awk -F'\t' '{ s = $1 "  " $2; if (length(s) > 150) s = substr(s, 1, 147) "..."; print "  " s }'

figure() { python3 -c 'import json, sys; print("%.4f" % eval("json.load(open(sys.argv[1]))" + sys.argv[2]))' "$1" "$2"; }
echo
echo "Summary"
echo "  grammar:         examples/${name}_grammar.txt, converted in $outdir/target"
echo "  corpus:          $outdir/corpus.txt ($sentences sentences, $(wc -w < corpus.txt) tokens with the # ends), gold brackets corpus.gold"
echo "  project:         $outdir/corpus ($name.idx, $name.grp)"
if [ "$learners" -gt 1 ]; then
echo "  learned:         $learners learners, $(python3 -c 'import json; j = json.load(open("learned/summary.json")); print(sum(l["final"]["patterns"] for l in j["learners"]), "patterns in all,", j["seconds"], "s")')"
else
echo "  learned:         $(sed -n 's/^Learned \([0-9]* patterns* and [0-9]* equivalence class[a-z]*\) in \([^(]*\)(.*/\1 in \2/p' learn.log)($(python3 -c 'import json; print(json.load(open("learned/summary.json"))["seconds"])') s)"
fi
if [ "$learners" -gt 1 ]; then
echo "  learned project: $outdir/learned (learner-1 ... learner-$learners, each $name.idx, graph.dat, patterns.dat, ...; summary.json)"
else
echo "  learned project: $outdir/learned ($name.idx, graph.dat, patterns.dat; patterns.txt, report.txt, summary.json)"
fi
echo "  eval:            recall $(figure eval.json '["recall"]'), precision $(figure eval.json '["precision"]'), F1 $(figure eval.json '["f1"]') ($outdir/eval.txt, eval.json)"
echo "  bracket F1:      $(figure brackets.json '["f1"]') (right-branching baseline $(figure brackets.json '["rightBranching"]["f1"]'); $outdir/brackets.txt, parsed.txt)"
echo "  picture:         $picture"
echo "  logs:            $outdir/{cfg,generate,tessel,learn,eval,parse}.log"
