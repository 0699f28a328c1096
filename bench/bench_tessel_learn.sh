#!/usr/bin/env bash
# tessel_learn end to end, with rewiring, on corpora generated from one grammar (the sample
# grammar of examples/make_sample_corpus.py, seed 1): seconds per epoch, the time of loading and
# writing the project, peak memory, and what was learned, per corpus size.
#
#   bash bench/bench_tessel_learn.sh [-e EPOCHS] [-t FIRST:LAST] [-w WINDOW] [-m MODE] [SIZES...]
#
# SIZES are sentence counts (default: 1000 10000). -e is passed to --epochs (default 1; 0 runs
# until an epoch stores nothing), -t to --trails (learn from a prefix of a large corpus, e.g.
# -t 1:2000 with 100000), -w to --window-length (default: tessel_learn's), -m to --mode (default:
# tessel_learn's). BUILD names the build directory (default build/, made by scripts/build.sh).
# Corpora and outputs are kept under bench/data/tessel_learn/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD:-$root/build}" 2>/dev/null && pwd || echo "$root/build")
data=$root/bench/data/tessel_learn
epochs=1
trails=""
window=""
mode=""
while getopts "e:t:w:m:" opt; do
  case $opt in
    e) epochs=$OPTARG ;;
    t) trails=$OPTARG ;;
    w) window=$OPTARG ;;
    m) mode=$OPTARG ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000)
if [ -z "${BUILD:-}" ]; then bash "$root/scripts/build.sh" >/dev/null; fi
mkdir -p "$data"

extra=(--epochs "$epochs" --quiet)
[ -n "$trails" ] && extra+=(--trails "$trails")
[ -n "$window" ] && extra+=(--window-length "$window")
[ -n "$mode" ] && extra+=(--mode "$mode")
echo "tessel_learn ${extra[*]}"
printf '%10s %7s %7s %-28s %9s %8s %9s %8s %8s %s\n' sentences paths epochs "s/epoch" ms/trail load+wr_s wall_s peak_MiB patterns classes
for n in "${sizes[@]}"; do
  dir=$data/$n
  mkdir -p "$dir/project"
  if [ ! -f "$dir/project/s.grp" ]; then
    python3 "$root/examples/make_sample_corpus.py" "$n" 1 > "$dir/corpus.txt"
    (cd "$dir/project" && "$build/hal/tessel" -f ../corpus.txt -o s > /dev/null)
  fi
  timing=$( { "$build/bench/run_timed" "$build/learn/tessel_learn" --project "$dir/project" --output "$dir/learned" \
      "${extra[@]}" > "$dir/learn.out"; } 2>&1 | tail -n 1)
  wall=${timing% *}
  kib=${timing#* }
  python3 - "$dir/learned/summary.json" "$n" "$wall" "$kib" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
n, wall, kib = sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
epochs = s["epochs"]
per = ",".join("%.2f" % e["seconds"] for e in epochs)
learning = sum(e["seconds"] for e in epochs)
paths = sum(e["trails"] for e in epochs)
ms = 1000 * learning / paths if paths else 0
print("%10s %7d %7d %-28s %9.2f %8.2f %9.2f %8d %8d %d" % (n, s["search_paths"], len(epochs), per, ms,
      wall - learning, wall, kib // 1024, s["final"]["patterns"], s["final"]["classes"]))
PY
done
