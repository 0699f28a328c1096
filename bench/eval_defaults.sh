#!/usr/bin/env bash
# Measures how well tessel_learn learns the example grammars with given parameter sets: for each
# set, grammar (small, toy, nested) and corpus size it runs tessel on the corpus generated from the
# grammar, tessel_learn with the set's switches, then
#   tessel_grammar eval --target <converted grammar> --learned <learned project> -n N --seed S
# (recall, precision, F1), and parses the corpus's sentences with the learned grammar
# (tessel_grammar parse --brackets) to score the analyses against the gold brackets
# (tessel_grammar brackets: bracket F1, and the right-branching baseline's F1).
#
#   bash bench/eval_defaults.sh [-s SIZES] [-g GRAMMARS] [-n N] [-S SEED] [-o OUTDIR] SET...
#
# A SET is a name, a colon and the switches of tessel_learn, in one argument:
#   'w4:--window-length 4 --eta 0.8'     'current:'     (no switches: tessel_learn's defaults)
# -s sizes (default "1000 10000"), -g grammars (default "small toy nested"), -n and -S the N and
# seed of eval (default 1000 and 7), -o the directory of corpora, projects and results (default
# bench/data/eval_defaults). Corpora come from scripts/make_corpora.sh (seed 1) and are made once.
# BUILD names the build directory (default build/, made by scripts/build.sh).
#
# Writes OUTDIR/results.tsv (one row per set, grammar and size; rows of earlier runs with other
# sets are kept, a rerun of a set replaces its rows) and prints it as a markdown table, followed
# by the mean of each figure per set over the grammars and sizes measured. "seconds" is the
# learning time summed over the epochs (summary.json), "s/epoch" the longest epoch.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes="1000 10000"
grammars="small toy nested"
n=1000
seed=7
out=$root/bench/data/eval_defaults
while getopts "s:g:n:S:o:" opt; do
  case $opt in
    s) sizes=$OPTARG ;;
    g) grammars=$OPTARG ;;
    n) n=$OPTARG ;;
    S) seed=$OPTARG ;;
    o) out=$OPTARG ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then sed -n '2,22p' "$0" >&2; exit 2; fi
for set in "$@"; do
  case $set in
    *:*) ;;
    *) echo "eval_defaults: a set is NAME:SWITCHES, found '$set'" >&2; exit 2 ;;
  esac
done

if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; build=$root/build; else build=$(cd "$BUILD" && pwd); fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
corpora=$out/corpora
if [ ! -f "$corpora/nested/10000.gold" ]; then
  BUILD=$build bash "$root/scripts/make_corpora.sh" "$corpora" 1 >/dev/null
fi
tessel=$build/hal/tessel
learn=$build/learn/tessel_learn
grammar=$build/grammar/tessel_grammar

results=$out/results.tsv
header="set	grammar	size	recall	precision	f1	bracket_f1	right_branching_f1	seconds	s/epoch	epochs	patterns	classes	switches"
[ -f "$results" ] || echo "$header" > "$results"

for set in "$@"; do
  name=${set%%:*}
  switches=${set#*:}
  # Rows of an earlier run of this set are replaced.
  awk -F'\t' -v s="$name" 'NR == 1 || $1 != s' "$results" > "$results.tmp" && mv "$results.tmp" "$results"
  for g in $grammars; do
    for size in $sizes; do
      project=$out/projects/$g/$size
      if [ ! -f "$project/c.grp" ]; then
        mkdir -p "$project"
        (cd "$project" && "$tessel" -f "$corpora/$g/$size.txt" -o c > /dev/null)
      fi
      run=$out/runs/$name/$g/$size
      mkdir -p "$run"
      # shellcheck disable=SC2086  # the switches are split on purpose
      "$learn" --project "$project" --output "$run/learned" --quiet $switches > "$run/learn.out"
      "$grammar" eval --target "$corpora/$g/target" --learned "$run/learned" -n "$n" --seed "$seed" \
          --json "$run/eval.json" > "$run/eval.out" 2> "$run/eval.err"
      sed 's/ #$//' "$corpora/$g/$size.txt" | "$grammar" parse "$run/learned" --brackets > "$run/parse.txt" \
          2> "$run/parse.err"
      "$grammar" brackets --gold "$corpora/$g/$size.gold" --test "$run/parse.txt" --json "$run/brackets.json" \
          > "$run/brackets.out"
      python3 - "$run" "$name" "$g" "$size" "$switches" >> "$results" <<'PY'
import json, sys
run, name, g, size, switches = sys.argv[1:6]
s = json.load(open(run + "/learned/summary.json"))
e = json.load(open(run + "/eval.json"))
b = json.load(open(run + "/brackets.json"))
secs = [x["seconds"] for x in s["epochs"]]
print("\t".join([name, g, size, "%.4f" % e["recall"], "%.4f" % e["precision"], "%.4f" % e["f1"],
                 "%.4f" % b["f1"], "%.4f" % b["rightBranching"]["f1"], "%.2f" % sum(secs),
                 "%.2f" % max(secs or [0]), str(len(secs)), str(s["final"]["patterns"]),
                 str(s["final"]["classes"]), switches or "(defaults)"]))
PY
      tail -n 1 "$results" >&2
    done
  done
done

python3 - "$results" "$@" <<'PY'
import sys
path, sets = sys.argv[1], [a.split(":", 1)[0] for a in sys.argv[2:]]
rows = [l.rstrip("\n").split("\t") for l in open(path)]
head, rows = rows[0], [r for r in rows[1:] if r[0] in sets]
print("| " + " | ".join(head) + " |")
print("|" + "---|" * len(head))
for r in rows:
    print("| " + " | ".join(r) + " |")
print()
print("Mean per set over the grammars and sizes above (F1s and seconds), and the mean F1 on the largest size:")
print()
print("| set | recall | precision | f1 | bracket_f1 | right_branching_f1 | seconds | max s/epoch | f1 (largest) | switches |")
print("|---|---|---|---|---|---|---|---|---|---|")
largest = max(int(r[2]) for r in rows) if rows else 0
for s in sets:
    rs = [r for r in rows if r[0] == s]
    if not rs:
        continue
    mean = lambda i, rr=rs: sum(float(r[i]) for r in rr) / len(rr)
    big = [r for r in rs if int(r[2]) == largest]
    print("| %s | %.4f | %.4f | %.4f | %.4f | %.4f | %.2f | %.2f | %.4f | %s |" % (
        s, mean(3), mean(4), mean(5), mean(6), mean(7), mean(8), max(float(r[9]) for r in rs),
        mean(5, big), rs[0][13]))
PY
