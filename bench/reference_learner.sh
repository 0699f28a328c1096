#!/usr/bin/env bash
# The tessel_learn of an earlier revision, for the exactness checks: built once per commit in a
# worktree OUTDIR/ref-COMMIT, and its path printed on standard output.
#
#   bash bench/reference_learner.sh REVISION OUTDIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "reference_learner: $*" >&2; exit 2; }
[ $# -eq 2 ] || die "usage: bash bench/reference_learner.sh REVISION OUTDIR"
revision=$1
out=$(mkdir -p "$2" && cd "$2" && pwd)
commit=$(git -C "$root" rev-parse --verify "$revision^{commit}") || die "no such revision: $revision"
ref=$out/ref-$commit
if [ ! -x "$ref/build/learn/tessel_learn" ]; then
  rm -rf "$ref"
  git -C "$root" worktree prune
  git -C "$root" worktree add -q --detach "$ref" "$commit"
  echo "reference_learner: building tessel_learn of $revision (${commit:0:12}) in $ref/build" >&2
  cmake -S "$ref" -B "$ref/build" $(bash "$root/scripts/generator.sh" "$ref/build") -DCMAKE_BUILD_TYPE=Release \
    > "$ref/cmake.log" 2>&1 || die "configuring $revision failed; see $ref/cmake.log"
  cmake --build "$ref/build" -j 2 --target tessel_learn > "$ref/build.log" 2>&1 ||
    die "building $revision failed; see $ref/build.log"
fi
echo "$ref/build/learn/tessel_learn"
