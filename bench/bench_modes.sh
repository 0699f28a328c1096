#!/usr/bin/env bash
# What each learning mode costs: tessel_learn --mode literal and --mode generalise (one epoch,
# defaults otherwise) on the same projects, as CPU seconds (user + system) and peak resident
# memory, with generalise's CPU time as a multiple of literal's.
#
#   bash bench/bench_modes.sh [-r ROUNDS] [-z SIZES] [-g GRAMMARS]
#
# Projects: the first N sentences (-z, default "5000 20000") of the Zipf corpus of
# bench_run_mode.sh (bench/gen_corpus, 375 000 sentences over a vocabulary of tens of thousands:
# text-like, with no grammar), and the example grammars named by -g (default "nested quest") at
# 10 000 sentences (scripts/make_corpora.sh, seed 1). Each figure is the smallest of ROUNDS runs
# (default 3). BUILD names the build directory (default build/, made by scripts/build.sh); data go
# to bench/data/modes/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD:-$root/build}" 2>/dev/null && pwd || echo "$root/build")
data=$root/bench/data/modes
rounds=3
zipf_sizes="5000 20000"
grammars="nested quest"
while getopts "r:z:g:" opt; do
  case $opt in
    r) rounds=$OPTARG ;;
    z) zipf_sizes=$OPTARG ;;
    g) grammars=$OPTARG ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
done
case $rounds in '' | *[!0-9]* | 0) echo "bench_modes: -r takes a number of rounds, 1 or more" >&2; exit 2 ;; esac
if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; fi
mkdir -p "$data"
py=/usr/bin/python3
helper=$root/bench/quality.py

# The projects, made once: NAME DIR pairs.
projects=()
zipf=$root/bench/data/corpus25.txt
[ -s "$zipf" ] || "$build/bench/gen_corpus" "$zipf" 375000
for n in $zipf_sizes; do
  dir=$data/zipf-$n
  if [ ! -s "$dir/c.grp" ]; then
    mkdir -p "$dir"
    head -n "$n" "$zipf" > "$dir/corpus.txt"
    "$build/hal/tessel" -f "$dir/corpus.txt" -o "$dir/c" > /dev/null
  fi
  projects+=("zipf-$n" "$dir")
done
if [ -n "$grammars" ]; then
  GRAMMARS="$grammars" SIZES=10000 BUILD=$build bash "$root/scripts/make_corpora.sh" "$data/corpora" 1 > /dev/null
  for g in $grammars; do
    dir=$data/$g-10000
    if [ ! -s "$dir/c.grp" ]; then
      mkdir -p "$dir"
      "$build/hal/tessel" -f "$data/corpora/$g/10000.txt" -o "$dir/c" > /dev/null
    fi
    projects+=("$g-10000" "$dir")
  done
fi

# The smallest CPU seconds of ROUNDS runs, and the peak memory of that run: "cpu_s peak_mib".
measure() {
  local dir=$1 mode=$2 best="" best_mib=""
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$dir/out-$mode"
    "$py" "$helper" timed "$dir/time-$mode" "$build/learn/tessel_learn" --index "$dir/c.idx" --graph "$dir/c.grp" \
      --output "$dir/out-$mode" --quiet --mode "$mode" > /dev/null
    read -r _ user sys kib < "$dir/time-$mode"
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$cpu
      best_mib=$(awk -v k="$kib" 'BEGIN { printf "%.0f", k / 1024 }')
    fi
  done
  echo "$best $best_mib"
}

echo "tessel_learn --epochs 1 --mode MODE, smallest CPU time of $rounds runs"
printf '| %-14s | %6s | %9s | %11s | %12s | %14s | %5s |\n' project trails "literal s" "literal MiB" "generalise s" "generalise MiB" ratio
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ---------------- -------- ----------- ------------- -------------- ---------------- -------
for ((p = 0; p < ${#projects[@]}; p += 2)); do
  name=${projects[p]}
  dir=${projects[p + 1]}
  read -r lit_s lit_mib < <(measure "$dir" literal)
  read -r gen_s gen_mib < <(measure "$dir" generalise)
  trails=$("$py" -c 'import json,sys; print(json.load(open(sys.argv[1]))["trails_in_graph"])' "$dir/out-literal/summary.json")
  ratio=$(awk -v a="$gen_s" -v b="$lit_s" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  printf '| %-14s | %6s | %9s | %11s | %12s | %14s | %5s |\n' "$name" "$trails" "$lit_s" "$lit_mib" "$gen_s" "$gen_mib" "$ratio"
done
