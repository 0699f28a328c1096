#!/usr/bin/env bash
# Checks that a run killed with SIGKILL and resumed (--resume) learns byte for byte what an
# uninterrupted run learns:
#
#   bash bench/resume_exactness.sh [OUTDIR]
#
# For each example grammar at 1 000 sentences (scripts/make_corpora.sh, seed 1), in both modes,
# with the defaults, with "--epochs 2 --order shuffle --seed 3" and with --no-rewire, and with
# "--learners 3": an uninterrupted run (--checkpoint-every 0), then a run with a checkpoint every
# CHECKPOINT (default 25) search paths that is killed KILLS times (default 2) at random moments
# (with several learners, every other time one learner alone), each time resumed, until one ends. The table shows whether patterns.dat, graph.dat and the index
# file of every learner are the same. Exits 1 when any differs. BUILD (default build/) names the
# build; SEED (default 1) the moments of the kills.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() { echo "resume_exactness: $*" >&2; exit 2; }
out=$(mkdir -p "${1:-$root/bench/data/resume}" && cd "${1:-$root/bench/data/resume}" && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
learn=$build/learn/tessel_learn
for b in hal/tessel learn/tessel_learn; do [ -x "$build/$b" ] || die "$build/$b is missing; build it first"; done
every=${CHECKPOINT:-25}
kills=${KILLS:-2}
RANDOM=${SEED:-1}

corpora=$out/corpora
BUILD=$build SIZES="1000" bash "$root/scripts/make_corpora.sh" "$corpora" 1 > "$out/corpora.log" 2>&1 ||
  die "making the corpora failed; see $out/corpora.log"

# Milliseconds since the epoch.
now() { date +%s%3N; }

# The files each learner learned, one "NAME SHA" line per file.
digests() {
  (cd "$1" && find . -name patterns.dat -o -name graph.dat -o -name 'c.idx' | LC_ALL=C sort |
    while read -r f; do echo "$f $(sha256sum < "$f" | cut -c1-12)"; done)
}

differ=0
printf '| grammar | mode | switches | kills | resumes | learned files | same |\n|---|---|---|---|---|---|---|\n'
for dir in "$corpora"/*/; do
  g=$(basename "$dir")
  [ -f "$dir/1000.txt" ] || continue
  project=$out/projects/$g
  rm -rf "$project" && mkdir -p "$project"
  "$build/hal/tessel" -f "$dir/1000.txt" -o "$project/c" > "$project/tessel.log" 2>&1 || die "tessel failed on $g"
  for mode in literal generalise; do
    for switches in "" "--epochs 2 --order shuffle --seed 3" "--no-rewire" "--learners 3 --jobs 2"; do
      rm -rf "$out/full" "$out/cut" "$out"/.cut.tessel_learn-*
      start=$(now)
      # shellcheck disable=SC2086
      "$learn" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/full" --quiet --mode "$mode" \
        --checkpoint-every 0 $switches > "$out/full.log" 2>&1 || die "the uninterrupted run failed on $g $mode $switches"
      took=$(( $(now) - start ))
      killed=0 resumes=0 resume=""
      for attempt in $(seq 0 $((kills + 5))); do
        # shellcheck disable=SC2086
        "$learn" --index "$project/c.idx" --graph "$project/c.grp" --output "$out/cut" --quiet --mode "$mode" \
          --checkpoint-every "$every" $switches $resume > "$out/cut.log" 2>&1 &
        pid=$!
        if [ "$killed" -lt "$kills" ]; then
          sleep "$(awk -v t="$took" -v r="$RANDOM" 'BEGIN { printf "%.3f", (0.1 + 0.8 * r / 32768) * t / 1000 }')"
          if kill -0 "$pid" 2> /dev/null; then
            # With several learners, every other kill takes one learner alone (as the
            # out-of-memory killer might); the run then fails keeping what was learned. Otherwise
            # the parent goes (its learners die with it).
            if [ $((killed % 2)) -eq 1 ] && pkill -KILL -n -P "$pid" 2> /dev/null; then :; else
              kill -KILL "$pid" 2> /dev/null || true
            fi
            killed=$((killed + 1))
          fi
        fi
        status=0
        { wait "$pid"; } 2> /dev/null || status=$?
        [ "$status" -eq 0 ] && break
        [ "$status" -eq 137 ] || { [ "$status" -eq 1 ] && grep -q "is kept in" "$out/cut.log"; } ||
          die "run failed on $g $mode $switches ($status): $(tail -n 3 "$out/cut.log")"
        # A kill before the mark of the start leaves a staging directory with nothing to resume
        # from: it is removed (as its message asks) and that run starts over.
        if ls -d "$out"/.cut.tessel_learn-* > /dev/null 2>&1 &&
           [ -n "$(find "$out"/.cut.tessel_learn-* -name checkpoint.dat -print -quit)" ]; then
          resume=--resume
          resumes=$((resumes + 1))
        else
          rm -rf "$out"/.cut.tessel_learn-*
          resume=""
        fi
      done
      [ -d "$out/cut" ] || die "no output after the kills on $g $mode $switches"
      files=$(digests "$out/full" | wc -l)
      if [ "$(digests "$out/full")" = "$(digests "$out/cut")" ]; then same=yes; else same=NO; differ=1; fi
      printf '| %s | %s | %s | %d | %d | %d | %s |\n' "$g" "$mode" "${switches:-defaults}" "$killed" "$resumes" "$files" "$same"
    done
  done
done
exit "$differ"
