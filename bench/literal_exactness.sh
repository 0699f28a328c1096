#!/usr/bin/env bash
# Checks that --mode literal still learns byte for byte what an earlier version learned:
#
#   bash bench/literal_exactness.sh REVISION [OUTDIR]
#
# REVISION is a git revision whose tessel_learn is the reference (one from before a change to the
# engine). Its tessel_learn is built in a worktree under OUTDIR (default bench/data/exactness);
# the current one comes from BUILD (default build/, made by scripts/build.sh). For each example
# grammar, at 1 000 and 10 000 sentences (scripts/make_corpora.sh, seed 1), both learn from the
# same project (made by the current tessel) with the reference's defaults and with
# "--epochs 2 --order shuffle --seed 3", the current one with --mode literal added, and the
# reference too when it knows the switch (a reference from before it existed knows only that
# engine). The table shows, per run, whether
# patterns.dat, graph.dat and the index file are the same (with the start of their SHA-256) or
# differ. Exits 1 when any file differs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "literal_exactness: $*" >&2; exit 2; }
[ $# -ge 1 ] || die "usage: bash bench/literal_exactness.sh REVISION [OUTDIR]"
revision=$1
out=$(mkdir -p "${2:-$root/bench/data/exactness}" && cd "${2:-$root/bench/data/exactness}" && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
for b in hal/tessel learn/tessel_learn; do [ -x "$build/$b" ] || die "$build/$b is missing; build it first"; done
# The reference program, built once per commit.
old=$(bash "$root/bench/reference_learner.sh" "$revision" "$out") || die "no reference program of $revision"
new=$build/learn/tessel_learn
# A reference that knows --mode (whose default is generalise) learns literally when told so.
old_mode=()
old_help=$("$old" --help 2>/dev/null || true)
if grep -q -- '--mode' <<< "$old_help"; then old_mode=(--mode literal); fi

corpora=$out/corpora
BUILD=$build SIZES="1000 10000" bash "$root/scripts/make_corpora.sh" "$corpora" 1 > "$out/corpora.log" 2>&1 ||
  die "making the corpora failed; see $out/corpora.log"

differ=0
printf '| grammar | sentences | switches | patterns.dat | graph.dat | index |\n|---|---|---|---|---|---|\n'
for dir in "$corpora"/*/; do
  g=$(basename "$dir")
  for n in 1000 10000; do
    [ -f "$dir/$n.txt" ] || continue
    project=$out/projects/$g-$n
    rm -rf "$project" && mkdir -p "$project"
    "$build/hal/tessel" -f "$dir/$n.txt" -o "$project/c" > "$project/tessel.log" 2>&1 || die "tessel failed on $g $n"
    for switches in "" "--epochs 2 --order shuffle --seed 3"; do
      rm -rf "$out/old" "$out/new"
      # shellcheck disable=SC2086
      "$old" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/old" --quiet "${old_mode[@]}" $switches \
        > /dev/null 2>&1 ||
        die "the reference failed on $g $n ($switches)"
      # shellcheck disable=SC2086
      "$new" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/new" --quiet --mode literal $switches \
        > /dev/null 2>&1 || die "tessel_learn failed on $g $n ($switches)"
      row="| $g | $n | ${switches:-(defaults)} |"
      for f in patterns.dat graph.dat c.idx; do
        if cmp -s "$out/old/$f" "$out/new/$f"; then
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
rm -rf "$out/old" "$out/new"
exit $differ
