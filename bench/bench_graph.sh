#!/usr/bin/env bash
# Loading the graph of the 100 MB benchmark corpus into the graph store, beside a plain read of
# the same file (wc -l), with peak memory per edge, and a few searches on the loaded graph.
# Makes the corpus and its graph under bench/data/ when they are missing.
#
#   bash bench/bench_graph.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
data=$root/bench/data
bash "$root/scripts/build.sh"

mkdir -p "$data"
cd "$data"
if [ ! -s corpus100.txt ]; then
  echo "making corpus100.txt"
  "$build/bench/gen_corpus" corpus100.txt
fi
if [ ! -s big.grp ] || [ ! -s big.idx ] || [ big.grp -ot corpus100.txt ]; then
  echo "making big.grp and big.idx"
  "$build/hal/tessel" -f corpus100.txt -o big >/dev/null
fi

# Both read the file from the page cache: warm it first.
cat big.grp big.idx >/dev/null

# run_timed prints "wall_seconds peak_kb" of a command on standard error; keep its last line.
timed() { "$build/bench/run_timed" "${@:2}" 2>&1 >"$1" | tail -n 1; }
calc() { awk "BEGIN { printf \"%.${1}f\", $2 }"; }

# wc -l takes a few hundredths of a second: take the best of five runs, beside the load.
wc_best=""
for _ in 1 2 3 4 5; do
  read -r w _ < <(timed wc.out wc -l big.grp)
  if [ -z "$wc_best" ] || [ "$(calc 0 "$w < $wc_best")" = 1 ]; then wc_best=$w; fi
done
read -r run_seconds run_kb < <(timed load.out "$build/bench/bench_graph" big.grp big.idx)

value() { awk -v k="$1" '$1 == k { print $2 }' load.out; }
edges=$(value edges)
load_seconds=$(value load_seconds)
load_kb=$(value load_peak_rss_kb)

echo "file: big.grp, $(stat -c %s big.grp) bytes, $(awk '{print $1}' wc.out) lines, $edges edges in the store"
echo "wc -l: best of 5 ${wc_best} s"
echo "load (loadGraph + loadIndex + indexTrails): ${load_seconds} s" \
     "(graph $(value load_graph_seconds) s, index $(value load_index_seconds) s, edge index $(value index_trails_seconds) s)"
echo "ratio load / wc -l: $(calc 1 "$load_seconds / $wc_best") (target at most 15)"
echo "peak memory after loading: ${load_kb} kB = $(calc 1 "$load_kb * 1024 / $edges") bytes per edge (target at most 150)"
echo "peak memory of the whole run: ${run_kb} kB = $(calc 1 "$run_kb * 1024 / $edges") bytes per edge"
echo "whole benchmark run: ${run_seconds} s wall"
"$build/bench/bench_graph" --floor "$edges" >floor.out
floor() { awk -v k="$1" '$1 == k { print $2 }' floor.out; }
echo "for scale: $edges add_edge calls alone on the same graph type (no file, no index):" \
     "$(floor floor_seconds) s, $(floor floor_peak_rss_kb) kB"
grep -E '^(frequent_words|out_edge_sets|intersect|find_pattern)' load.out
rm -f wc.out floor.out
