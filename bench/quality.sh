#!/usr/bin/env bash
# Measures how well tessel_learn learns grammars, per grammar, corpus size and configuration:
#
#   bash bench/quality.sh [-g GRAMMARS] [-s SIZES] [-x SWITCHES] [-n N] [-S SEED] [-U SEED]
#                         [-j JOBS] [-o OUTDIR] [-f] [NAME:SWITCHES...]
#
# A configuration is a name, a colon and extra switches of tessel_learn ('one:' is its defaults);
# the default ones are 'one:' and 'learners8:--learners 8'. -x adds SWITCHES to every
# configuration (-x '--mode literal'); a configuration with --learners and without --jobs gets
# --jobs JOBS (-j, default 2). -g grammars (default: every examples/NAME_grammar.txt, small, toy
# and nested first, the others in alphabetical order), -s corpus sizes (default
# "1000 10000 40000"), -n sentences of eval each way and of each bracket set (default 500),
# -S eval's seed (default 7), -U the seed of the unseen sentences (default 11; corpora use 1),
# -o the directory of corpora, projects, runs and results (default bench/data/quality),
# -f measure again cells whose rows are already there. BUILD names the build directory
# (default build/, made by scripts/build.sh).
#
# Per cell: tessel turns the corpus (scripts/make_corpora.sh, seed 1) into a project, tessel_learn
# learns from it (CPU seconds user+system including child processes, and the peak resident
# memory of its largest process), then
#   recall, precision, F1   tessel_grammar eval --target TARGET --learned LEARNED -n N --seed S
#   bracket F1 train        the first N corpus sentences parsed with the learned grammar
#                           (parse --brackets --partial: a rejected sentence is analysed as the
#                           fewest learned units that cover it), scored against their gold
#                           brackets (brackets)
#   bracket F1 unseen       the same for N sentences generated from the target with seed -U
#   right-branching         the baseline's bracket F1 on the same sentences
# Rows go to OUTDIR/results.tsv, keyed by grammar, size and configuration. A row is reused (so a
# long run can be resumed) while its switches, N, seeds and the checksum of its corpus are the
# same; otherwise the cell is measured again and its row replaced. A rebuilt tessel_learn is not
# noticed (the row's tessel_learn column holds a checksum of the program): use -f. The selected
# rows are printed as a markdown table with the means per configuration and size, and drawn into
# OUTDIR/quality.png (F1, and bracket F1 on unseen sentences beside right-branching, against size).
# Progress goes to standard error; a failing step prints its command and log and stops the run.
set -euo pipefail
set -f  # configuration switches are split on blanks, never globbed
root=$(cd "$(dirname "$0")/.." && pwd)
py=/usr/bin/python3
helper=$root/bench/quality.py

usage() { sed -n '2,33p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
die() { echo "quality: $*" >&2; exit 1; }

default_grammars() {
  local list="" g f
  for g in small toy nested; do
    [ -f "$root/examples/${g}_grammar.txt" ] && list="$list $g"
  done
  for f in $(cd "$root/examples" && set +f && ls -- *_grammar.txt | LC_ALL=C sort); do
    g=${f%_grammar.txt}
    case " $list " in *" $g "*) ;; *) list="$list $g" ;; esac
  done
  echo $list
}

grammars=""
sizes="1000 10000 40000"
extra=""
n=500
seed=7
unseen_seed=11
jobs=2
out=$root/bench/data/quality
force=0
while getopts "g:s:x:n:S:U:j:o:fh" opt; do
  case $opt in
    g) grammars=$OPTARG ;;
    s) sizes=$OPTARG ;;
    x) extra=$OPTARG ;;
    n) n=$OPTARG ;;
    S) seed=$OPTARG ;;
    U) unseen_seed=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    f) force=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$grammars" ] || grammars=$(default_grammars)
if [ $# -eq 0 ]; then set -- 'one:' 'learners8:--learners 8'; fi

# Check everything before the first long step.
is_count() { case $1 in '' | *[!0-9]* | 0*) return 1 ;; *) return 0 ;; esac; }
for v in "$n" "$jobs" $sizes; do is_count "$v" || die "'$v' is not a positive whole number"; done
for v in "$seed" "$unseen_seed"; do case $v in '' | *[!0-9]*) die "seed '$v' is not a whole number" ;; esac; done
[ -n "$sizes" ] || die "no corpus sizes"
[ -n "$grammars" ] || die "no grammars"
for g in $grammars; do
  [ -f "$root/examples/${g}_grammar.txt" ] && [ -f "$root/examples/${g}_lexicon.txt" ] ||
    die "grammar '$g': no examples/${g}_grammar.txt and examples/${g}_lexicon.txt"
done
names=""
for c in "$@"; do
  name=${c%%:*}
  case $c in *:*) ;; *) die "a configuration is NAME:SWITCHES, found '$c'" ;; esac
  case $name in '' | *[!A-Za-z0-9_.+-]*) die "configuration name '$name': use letters, digits and _ . + -" ;; esac
  case " $names " in *" $name "*) die "configuration '$name' is given twice" ;; esac
  names="$names $name"
done
[ -x "$py" ] || die "$py is missing (Debian's python3 with matplotlib; bash scripts/setup.sh)"

if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; build=$root/build; else build=$(cd "$BUILD" && pwd); fi
tessel=$build/hal/tessel
learn=$build/learn/tessel_learn
grammar=$build/grammar/tessel_grammar
for b in "$tessel" "$learn" "$grammar" "$build/cfg/tessel_cfg"; do [ -x "$b" ] || die "$b is missing; build it first"; done

mkdir -p "$out"
out=$(cd "$out" && pwd)
corpora=$out/corpora
results=$out/results.tsv

# step NAME INPUT OUTPUT ERRORS COMMAND...: runs COMMAND; when it fails, shows it with its output
# and stops.
step() {
  local name=$1 in=$2 stdout=$3 stderr=$4 rc=0
  shift 4
  "$@" < "$in" > "$stdout" 2> "$stderr" || rc=$?
  if [ $rc -ne 0 ]; then
    {
      echo "quality: step '$name' failed with status $rc:"
      printf ' %q' "$@"
      [ "$in" = /dev/null ] || printf ' < %q' "$in"
      echo
      echo "--- $stderr (last 40 lines)"
      tail -n 40 "$stderr"
      echo "--- $stdout (last 20 lines)"
      tail -n 20 "$stdout"
    } >&2
    exit 1
  fi
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# Corpora (seed 1) and the targets. make_corpora.sh keeps a corpus that is still what its grammar and
# programs make, and makes it again otherwise; results are keyed by the corpus's checksum below.
echo "quality: corpora ($grammars; $sizes sentences)" >&2
mkdir -p "$corpora"
step "make_corpora" /dev/null "$corpora/make_corpora.log" "$corpora/make_corpora.err" \
  env BUILD="$build" GRAMMARS="$grammars" SIZES="$sizes" bash "$root/scripts/make_corpora.sh" "$corpora" 1
for g in $grammars; do
  for size in $sizes; do
    [ -f "$corpora/$g/$size.gold" ] ||
      die "scripts/make_corpora.sh made no $corpora/$g/$size.gold (does it take GRAMMARS and SIZES from the environment?)"
  done
done
sha() { sha256sum < "$1" | cut -c1-12; }

# The bracket sets, made again on every run (milliseconds): the first N sentences of each corpus,
# and N sentences per grammar generated from its target with a seed of their own.
sets=$out/sentences
mkdir -p "$sets"
for g in $grammars; do
  u=$sets/$g.unseen
  step "generate unseen $g" /dev/null "$u.gold" "$u.err" \
    "$grammar" generate "$corpora/$g/target" -n "$n" --seed "$unseen_seed" --brackets
  cut -f1 "$u.gold" > "$u.txt"
  for size in $sizes; do
    t=$sets/$g.$size.train
    head -n "$n" "$corpora/$g/$size.txt" | sed 's/ #$//' > "$t.txt"
    head -n "$n" "$corpora/$g/$size.gold" > "$t.gold"
  done
done
learner_sha=$(sha "$learn")

total=0
for g in $grammars; do for size in $sizes; do for c in "$@"; do total=$((total + 1)); done; done; done
cell=0
started=$(now)
for g in $grammars; do
  for size in $sizes; do
    project=$out/projects/$g/$size
    corpus_sha=$(sha "$corpora/$g/$size.txt")
    scoring="n=$n seed=$seed unseen-seed=$unseen_seed corpus=1:$corpus_sha brackets=partial"
    for c in "$@"; do
      cell=$((cell + 1))
      name=${c%%:*}
      switches="${c#*:} $extra"
      case " $switches " in
        *" --learners "* | *" --learners="*)
          case " $switches " in *" --jobs "* | *" --jobs="*) ;; *) switches="$switches --jobs $jobs" ;; esac ;;
      esac
      switches=$(echo $switches)  # blanks normalised
      label="[$cell/$total] $g $size $name"
      if [ $force -eq 0 ] && "$py" "$helper" has "$results" "$g" "$size" "$name" "${switches:-(defaults)}" "$scoring"; then
        echo "quality: $label: measured before, reused" >&2
        continue
      fi
      t0=$(now)
      if [ ! -f "$project/c.grp" ] || [ "$(cat "$project/corpus.sha" 2>/dev/null)" != "$corpus_sha" ]; then
        rm -rf "$project.tmp"
        mkdir -p "$project.tmp"
        step "tessel $g $size" /dev/null "$project.tmp/tessel.out" "$project.tmp/tessel.err" \
          "$tessel" -f "$corpora/$g/$size.txt" -o "$project.tmp/c"
        echo "$corpus_sha" > "$project.tmp/corpus.sha"
        rm -rf "$project"
        mv "$project.tmp" "$project"
      fi
      run=$out/runs/$name/$g/$size
      rm -rf "$run"
      mkdir -p "$run"
      echo "quality: $label: learning (${switches:-defaults})" >&2
      # shellcheck disable=SC2086  # the switches are split on purpose
      step "tessel_learn" /dev/null "$run/learn.out" "$run/learn.err" \
        "$py" "$helper" timed "$run/time" "$learn" --project "$project" --output "$run/learned" --quiet $switches
      echo "quality: $label: learned in $(cut -d' ' -f1 "$run/time") s, scoring" >&2
      step "eval" /dev/null "$run/eval.out" "$run/eval.err" \
        "$grammar" eval --target "$corpora/$g/target" --learned "$run/learned" -n "$n" --seed "$seed" \
        --json "$run/eval.json"
      for set in train unseen; do
        if [ $set = train ]; then s=$sets/$g.$size.train; else s=$sets/$g.unseen; fi
        step "parse $set" "$s.txt" "$run/$set.parse" "$run/$set.parse.err" \
          "$grammar" parse "$run/learned" --brackets --partial
        step "brackets $set" /dev/null "$run/$set.brackets.out" "$run/$set.brackets.err" \
          "$grammar" brackets --gold "$s.gold" --test "$run/$set.parse" --json "$run/$set.brackets.json"
      done
      [ -f "$results" ] || printf '' > "$results"
      "$py" "$helper" put "$results" "$run" "$learner_sha" "$g" "$size" "$name" "${switches:-(defaults)}" "$scoring"
      echo "quality: $label: done in $(since "$t0") s (all cells so far $(since "$started") s)" >&2
    done
  done
done

sel=(--grammars "$grammars" --sizes "$sizes" --configs "$names")
"$py" "$helper" table "$results" "${sel[@]}"
if ! "$py" "$helper" plot "$results" "$out/quality.png" "${sel[@]}" 2> "$out/plot.err"; then
  cat "$out/plot.err" >&2
  die "drawing $out/quality.png failed (python3-matplotlib missing? bash scripts/setup.sh)"
fi
echo
echo "Rows: $results; plot: $out/quality.png"
