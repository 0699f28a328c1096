#!/usr/bin/env bash
# tessel_grammar on a grammar of 500 rules (bench/make_bench_grammar.py, seed 1, converted with
# tessel_cfg): generating 10 000 sentences, parsing them (plain and with brackets), and eval of
# the grammar against itself with N = 10 000 (10 000 sentences generated and parsed each way).
# Prints wall and CPU seconds and peak memory per step.
#
#   bash bench/bench_grammar.sh [RULES [SENTENCES]]     (default: 500 10000)
#
# BUILD names the build directory (default build/, made by scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
build=$(cd "$build" 2>/dev/null && pwd || echo "$build")
rules=${1:-500}
n=${2:-10000}
data=$root/bench/data/grammar/$rules
if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; fi
mkdir -p "$data"
grammar=$build/grammar/tessel_grammar

python3 "$root/bench/make_bench_grammar.py" "$data/grammar.txt" "$data/lexicon.txt" "$rules" 1
(cd "$data" && "$build/cfg/tessel_cfg" -g grammar.txt -l lexicon.txt -o bench > cfg.log)
echo "grammar: $(awk 'BEGIN { RS = "" } { n += split($0, lines, "\n") - 1 } END { print n }' "$data/grammar.txt") rules," \
     "$(wc -l < "$data/lexicon.txt") words ($data)"

# step NAME STDIN COMMAND...: runs the command, its output to NAME.out, and prints a row.
step() {
  local name=$1 input=$2
  shift 2
  local TIMEFORMAT="%U %S"
  local cpu
  cpu=$( { time "$build/bench/run_timed" "$@" < "$input" > "$data/$name.out" 2> "$data/$name.err"; } 2>&1 )
  local wall kib
  read -r wall kib < <(tail -n 1 "$data/$name.err")
  printf '%-22s %8.2f %8.2f %9.1f   %s\n' "$name" "$wall" "$(echo "$cpu" | awk '{ print $1 + $2 }')" \
         "$(echo "$kib" | awk '{ print $1 / 1024 }')" "$(grep -v '^[0-9.]* [0-9]*$' "$data/$name.err" | tr '\n' ' ')"
}

printf '%-22s %8s %8s %9s   %s\n' step wall_s cpu_s peak_MiB notes
step generate /dev/null "$grammar" generate "$data" -n "$n" --seed 1
awk '{ w += NF; if (NF > m) m = NF } END { printf "%-22s %d sentences, %.1f words on average, %d at most\n", "", NR, w / NR, m }' \
    "$data/generate.out"
step parse "$data/generate.out" "$grammar" parse "$data"
step parse-brackets "$data/generate.out" "$grammar" parse "$data" --brackets
step eval "$data/generate.out" "$grammar" eval --target "$data" --learned "$data" -n "$n" --seed 2
grep -E '^(recall|precision|f1) ' "$data/eval.out" | sed 's/^/                       /'
