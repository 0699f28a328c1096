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

timed() {  # prints "wall_seconds peak_kb" of a command, its output to $2
  /usr/bin/time -f "%e %M" -o "$1" "${@:3}" >"$2"
  cat "$1"
}

read -r wc_seconds wc_kb < <(timed wc.time wc.out wc -l big.grp)
read -r run_seconds run_kb < <(timed load.time load.out "$build/bench/bench_graph" big.grp big.idx)
# wc's resolution is 10 ms; measure it more finely over several runs.
wc_fine=$(python3 - <<'PY'
import subprocess, time
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    subprocess.run(["wc", "-l", "big.grp"], stdout=subprocess.DEVNULL, check=True)
    best = min(best, time.perf_counter() - t)
print(f"{best:.3f}")
PY
)

value() { awk -v k="$1" '$1 == k { print $2 }' load.out; }
edges=$(value edges)
load_seconds=$(value load_seconds)

echo "file: big.grp, $(stat -c %s big.grp) bytes, $(awk '{print $1}' wc.out) lines, $edges edges in the store"
echo "wc -l: ${wc_seconds} s (best of 5: ${wc_fine} s)"
echo "load (loadGraph + loadIndex + indexTrails): ${load_seconds} s" \
     "(graph $(value load_graph_seconds) s, index $(value load_index_seconds) s, edge index $(value index_trails_seconds) s)"
python3 - "$load_seconds" "$wc_fine" "$run_kb" "$edges" "$(value load_peak_rss_kb)" <<'PY'
import sys
load, wc, run_kb, edges, load_kb = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print(f"ratio load / wc -l: {load / wc:.1f} (target at most 15)")
print(f"peak memory after loading: {load_kb} kB = {load_kb * 1024 / edges:.1f} bytes per edge (target at most 150)")
print(f"peak memory of the whole run (/usr/bin/time %M): {run_kb} kB = {run_kb * 1024 / edges:.1f} bytes per edge")
PY
echo "whole benchmark run: ${run_seconds} s wall"
"$build/bench/bench_graph" --floor "$edges" >floor.out
floor() { awk -v k="$1" '$1 == k { print $2 }' floor.out; }
echo "for scale: $edges add_edge calls alone on the same graph type (no file, no index):" \
     "$(floor floor_seconds) s, $(floor floor_peak_rss_kb) kB"
grep -E '^(frequent_words|out_edge_sets|intersect|find_pattern)' load.out
rm -f wc.time wc.out load.time floor.out
