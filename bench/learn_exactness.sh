#!/usr/bin/env bash
# Checks that tessel_learn still learns byte for byte what an earlier version learned, in both
# modes, with and without rewiring, and over two shuffled epochs:
#
#   bash bench/learn_exactness.sh REVISION [OUTDIR]
#   GRAMMARS="quest nested" SIZES="10000" MODES="generalise" bash bench/learn_exactness.sh REVISION
#
# REVISION is a git revision that knows --mode; its tessel_learn is built in a worktree under
# OUTDIR (default bench/data/exactness, shared with bench/literal_exactness.sh). The current one
# comes from BUILD (default build/). For each example grammar (GRAMMARS, default all of them) at
# each size (SIZES, default "1000 10000"; scripts/make_corpora.sh, seed 1), each mode (MODES,
# default "literal generalise") and each of the switches (defaults), --no-rewire and
# "--epochs 2 --order shuffle --seed 3", both learn from the same project (made by the current
# tessel), and patterns.dat, graph.dat and the index file are compared with cmp. The reference's
# outputs are kept under OUTDIR/reference/ and learned again only when the reference's program or
# the corpus is newer than them, so a second check costs only the current program's runs. Prints a
# table; exits 1 when any file differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "learn_exactness: $*" >&2; exit 2; }
[ $# -ge 1 ] || die "usage: bash bench/learn_exactness.sh REVISION [OUTDIR]"
revision=$1
out=$(mkdir -p "${2:-$root/bench/data/exactness}" && cd "${2:-$root/bench/data/exactness}" && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
for b in hal/tessel learn/tessel_learn; do [ -x "$build/$b" ] || die "$build/$b is missing; build it first"; done
# The reference program, built once per commit.
old=$(bash "$root/bench/reference_learner.sh" "$revision" "$out") || die "no reference program of $revision"
new=$build/learn/tessel_learn
old_help=$("$old" --help 2>/dev/null || true)
grep -q -- '--mode' <<< "$old_help" || die "the tessel_learn of $revision knows no --mode"

read -r -a sizes <<< "${SIZES:-1000 10000}"
read -r -a modes <<< "${MODES:-literal generalise}"
corpora=$out/corpora
GRAMMARS="${GRAMMARS:-}" BUILD=$build SIZES="${sizes[*]}" bash "$root/scripts/make_corpora.sh" "$corpora" 1 \
  > "$out/corpora.log" 2>&1 || die "making the corpora failed; see $out/corpora.log"
if [ -n "${GRAMMARS:-}" ]; then read -r -a grammars <<< "$GRAMMARS"
else grammars=(); for dir in "$corpora"/*/; do grammars+=("$(basename "$dir")"); done; fi

differ=0
printf '| grammar | sentences | mode | switches | patterns.dat | graph.dat | index |\n|---|---|---|---|---|---|---|\n'
for g in "${grammars[@]}"; do
  for n in "${sizes[@]}"; do
    corpus=$corpora/$g/$n.txt
    [ -f "$corpus" ] || die "no corpus $corpus"
    project=$out/projects/$g-$n
    if [ ! -f "$project/c.grp" ] || [ "$project/c.grp" -ot "$corpus" ]; then
      rm -rf "$project" && mkdir -p "$project"
      "$build/hal/tessel" -f "$corpus" -o "$project/c" > "$project/tessel.log" 2>&1 || die "tessel failed on $g $n"
    fi
    for mode in "${modes[@]}"; do
      for switches in "" "--no-rewire" "--epochs 2 --order shuffle --seed 3"; do
        name=$g-$n-$mode-$(echo "x$switches" | tr -c 'a-z0-9\n' '_')
        kept=$out/reference/$name
        if [ ! -f "$kept/done" ] || [ "$kept/done" -ot "$old" ] || [ "$kept/done" -ot "$project/c.grp" ]; then
          rm -rf "$kept" && mkdir -p "$out/reference"
          # shellcheck disable=SC2086
          "$old" --index "$project/c.idx" --graph "$project/c.grp" --output "$kept" --quiet --mode "$mode" \
            --checkpoint-every 0 $switches > /dev/null 2>&1 || die "the reference failed on $name"
          touch "$kept/done"
        fi
        rm -rf "$out/new"
        # shellcheck disable=SC2086
        "$new" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/new" --quiet --mode "$mode" \
          --checkpoint-every 0 $switches > /dev/null 2>&1 || die "tessel_learn failed on $name"
        row="| $g | $n | $mode | ${switches:-(defaults)} |"
        for f in patterns.dat graph.dat c.idx; do
          if cmp -s "$kept/$f" "$out/new/$f"; then
            row="$row same $(sha256sum < "$out/new/$f" | cut -c1-12) |"
          else
            row="$row **differs** |"
            differ=1
          fi
        done
        echo "$row"
      done
    done
  done
done
rm -rf "$out/new"
exit $differ
