#!/usr/bin/env bash
# What several learners cost: N plain runs one after another against `tessel_learn --learners N`
# with 1 and with J jobs (wall and CPU seconds), and the time tessel_grammar takes to load the
# output of several learners against the output of one.
#
#   bash bench/bench_learners.sh [-n LEARNERS] [-j JOBS] [-g GRAMMAR] [-s SENTENCES]
#
# Defaults: 4 learners, 2 jobs, the nested grammar, 10 000 sentences (scripts/make_corpora.sh,
# seed 1). BUILD names the build directory (default build/, made by scripts/build.sh). Outputs
# are kept under bench/data/learners/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
learners=4
jobs=2
grammar=nested
sentences=10000
while getopts "n:j:g:s:" opt; do
  case $opt in
    n) learners=$OPTARG ;;
    j) jobs=$OPTARG ;;
    g) grammar=$OPTARG ;;
    s) sentences=$OPTARG ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; build=$root/build; else build=$(cd "$BUILD" && pwd); fi
data=$root/bench/data/learners
mkdir -p "$data"
BUILD=$build GRAMMARS=$grammar SIZES=$sentences bash "$root/scripts/make_corpora.sh" "$data/corpora" 1 >/dev/null
project=$data/project-$grammar-$sentences
rm -rf "$project" && mkdir -p "$project"
(cd "$project" && "$build/hal/tessel" -f "$data/corpora/$grammar/$sentences.txt" -o c >/dev/null)
learn=$build/learn/tessel_learn
in=(--index "$project/c.idx" --graph "$project/c.grp" --quiet)

# "wall user+sys" of a command, from bash's time (which counts the children it waited for).
timed() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }'
}

echo "tessel_learn on $grammar, $sentences sentences, $learners learners (default switches)"
printf '%-34s %8s %8s\n' run wall_s cpu_s
single_wall=0
single_cpu=0
for k in $(seq 1 "$learners"); do
  read -r w c < <(timed "$learn" "${in[@]}" --order shuffle --seed "$k" --output "$data/plain-$k")
  single_wall=$(awk -v a="$single_wall" -v b="$w" 'BEGIN { print a + b }')
  single_cpu=$(awk -v a="$single_cpu" -v b="$c" 'BEGIN { print a + b }')
done
printf '%-34s %8.2f %8.2f\n' "$learners plain runs, one after another" "$single_wall" "$single_cpu"
for j in 1 "$jobs"; do
  read -r w c < <(timed "$learn" "${in[@]}" --learners "$learners" --jobs "$j" --output "$data/learners-j$j")
  printf '%-34s %8.2f %8.2f   (%.2f of the plain runs'"'"' wall time)\n' "--learners $learners --jobs $j" "$w" "$c" \
    "$(awk -v a="$w" -v b="$single_wall" 'BEGIN { print a / b }')"
done
for k in $(seq 1 "$learners"); do
  cmp -s "$data/plain-$k/patterns.dat" "$data/learners-j$jobs/learner-$k/patterns.dat" ||
    { echo "learner-$k differs from the plain run with seed $k" >&2; exit 1; }
done

echo
echo "tessel_grammar parse (loading only: no sentences), median of 5"
load() {
  local times=()
  for _ in 1 2 3 4 5; do times+=("$(timed "$build/grammar/tessel_grammar" parse "$1" </dev/null | cut -d' ' -f1)"); done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
one=$(load "$data/plain-1")
all=$(load "$data/learners-j$jobs")
printf '%-34s %8s\n' "one learner" "$one"
printf '%-34s %8s   (%.2f times one learner)\n' "$learners learners" "$all" "$(awk -v a="$all" -v b="$one" 'BEGIN { print a / b }')"
