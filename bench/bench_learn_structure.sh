#!/usr/bin/env bash
# tessel_learn on corpora with real structure: the development grammars quest (questions,
# imperatives, relative clauses, NP conjunction over a 98-word lexicon) and nested, one epoch each,
# with and without rewiring, in both modes. Per run: CPU seconds (user + system), milliseconds per
# trail, peak MiB, and for each configuration the growth of CPU time from the smallest size to the
# largest.
#
#   bash bench/bench_learn_structure.sh
#   GRAMMARS="quest" SIZES="10000" MODES="literal" REWIRE="no" LIMIT=120 bash bench/bench_learn_structure.sh
#
# GRAMMARS  grammars of examples/ (default "quest nested")
# SIZES     corpus sizes in sentences (default "10000 100000")
# MODES     --mode values (default "literal generalise")
# REWIRE    "yes" (the defaults), "no" (--no-rewire) or both (default "yes no")
# LIMIT     CPU bound of one run in seconds (default 900); a run that reaches it is killed and
#           shown as "> LIMIT" (its growth factor as a lower bound)
# BUILD     the build directory whose tessel, tessel_learn and tessel_grammar to use (default build/)
# LEARN     another tessel_learn to time (say an earlier revision's, for a before/after table)
# DATA      where corpora, projects and outputs go (default bench/data/learn_structure)
#
# Every run is tessel_learn --epochs 1 --checkpoint-every 0 --quiet on the project that
# build/hal/tessel makes from the corpus (scripts/make_corpora.sh, seed 1). Runs are timed by GNU
# time; the CPU bound is ulimit -t, so what the bound measures is what the table shows.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
data=${DATA:-$root/bench/data/learn_structure}
read -r -a grammars <<< "${GRAMMARS:-quest nested}"
read -r -a sizes <<< "${SIZES:-10000 100000}"
read -r -a modes <<< "${MODES:-literal generalise}"
read -r -a rewires <<< "${REWIRE:-yes no}"
limit=${LIMIT:-900}
[ -x /usr/bin/time ] || { echo "bench_learn_structure: needs GNU time (apt-get install time)" >&2; exit 2; }
learn=${LEARN:-$build/learn/tessel_learn}
for b in "$build/hal/tessel" "$learn"; do
  [ -x "$b" ] || { echo "bench_learn_structure: $b is missing; build it first" >&2; exit 2; }
done
mkdir -p "$data/out"
GRAMMARS="${grammars[*]}" BUILD=$build SIZES="${sizes[*]}" bash "$root/scripts/make_corpora.sh" "$data/corpora" 1 \
  > "$data/corpora.log" 2>&1 || { echo "bench_learn_structure: making the corpora failed; see $data/corpora.log" >&2; exit 2; }

echo "$learn --epochs 1 --checkpoint-every 0 --quiet; CPU bound ${limit} s a run; $(date -u '+%F %H:%M') UTC"
printf '| grammar | mode | rewire | sentences | trails | CPU s | ms/trail | peak MiB | growth |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for g in "${grammars[@]}"; do
  for n in "${sizes[@]}"; do
    project=$data/projects/$g-$n
    if [ ! -f "$project/c.grp" ] || [ "$project/c.grp" -ot "$data/corpora/$g/$n.txt" ]; then
      rm -rf "$project" && mkdir -p "$project"
      "$build/hal/tessel" -f "$data/corpora/$g/$n.txt" -o "$project/c" > "$project/tessel.log" 2>&1
    fi
  done
  for mode in "${modes[@]}"; do
    for rw in "${rewires[@]}"; do
      switches=(--mode "$mode" --epochs 1 --checkpoint-every 0 --quiet)
      [ "$rw" = no ] && switches+=(--no-rewire)
      first=""
      for n in "${sizes[@]}"; do
        project=$data/projects/$g-$n
        out=$data/out/$$-$g-$n-$mode-$rw
        rm -rf "$out"
        trails=$(grep -c '#' "$data/corpora/$g/$n.txt" || true)
        status=0
        ( ulimit -t "$limit"
          exec /usr/bin/time -f '%U %S %M' -o "$data/time.$$.txt" "$learn" \
            --index "$project/c.idx" --graph "$project/c.grp" --output "$out" "${switches[@]}" ) \
          > "$data/learn.$$.log" 2>&1 || status=$?
        read -r user sys kib < <(grep -E '^[0-9.]+ [0-9.]+ [0-9]+$' "$data/time.$$.txt" | tail -n 1)
        rm -rf "$out"
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
        bound=no
        if [ "$status" -ne 0 ]; then
          if awk -v c="$cpu" -v l="$limit" 'BEGIN { exit !(c >= l - 1) }'; then bound=yes
          else echo "bench_learn_structure: tessel_learn failed ($status) on $g $n $mode rewire=$rw; see $data/learn.$$.log" >&2; exit 1; fi
        fi
        shown=$cpu
        [ $bound = yes ] && shown="> $limit (bound)"
        ms=$(awk -v c="$cpu" -v t="$trails" 'BEGIN { printf "%.2f", 1000 * c / t }')
        [ $bound = yes ] && ms="> $ms"
        growth=""
        if [ -z "$first" ]; then first=$cpu
        else
          growth=$(awk -v c="$cpu" -v f="$first" 'BEGIN { printf "%.1fx", c / f }')
          [ $bound = yes ] && growth="> $growth"
        fi
        printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$g" "$mode" "$rw" "$n" "$trails" "$shown" "$ms" \
          "$((kib / 1024))" "$growth"
      done
    done
  done
done
