#!/usr/bin/env bash
# Times tessel_cfg on generated grammars that are hard for the resolution of labels, at doubling
# sizes, and prints the time per label: it should stay about flat as the grammar grows.
#
#   bash bench/bench_cfg_grammar.sh [LABELS...]      (default 5000 10000 20000 40000)
#
# chain:  label i names label i+1, and the labels are named so that each one comes before the
#         label it waits for: resolving them pass by pass converts one label per pass.
# echo:   every label names itself many times, so that only a high threshold makes it ready.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
bin="$root/build"
data="$root/bench/data/cfg"
mkdir -p "$data"
cd "$data"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(5000 10000 20000 40000)

printf 'w C\n' > lexicon.txt
for n in "${sizes[@]}"; do
  awk -v n="$n" 'BEGIN {
    printf "SIGMA\nL%07d\n\n", 0
    for (i = 0; i < n; ++i) {
      printf "L%07d\nw L%07d\nw\n\n", i, i + 1
    }
    printf "L%07d\nw\n", n
  }' > chain.txt
  awk -v n="$n" 'BEGIN {
    printf "SIGMA\nE%07d\n\n", 0
    for (i = 0; i < n / 100; ++i) {
      printf "E%07d\n", i
      for (k = 0; k < 100; ++k) printf "E%07d ", i
      printf "\nw\n\n"
    }
  }' > echo.txt
  for kind in chain echo; do
    read -r seconds kib < <("$bin/bench/run_timed" "$bin/cfg/tessel_cfg" -g "$kind.txt" -l lexicon.txt -o bench \
      2>&1 >/dev/null | tail -n 1)
    labels=$(grep -c '^$' "$kind.txt")
    awk -v k="$kind" -v n="$labels" -v s="$seconds" -v m="$kib" -v b="$(wc -c < "$kind.txt")" \
      'BEGIN { printf "%-6s %8d labels %10d bytes  %8.3f s  %8.2f us/label  %7d KiB\n", k, n, b, s, s * 1e6 / n, m }'
  done
done
