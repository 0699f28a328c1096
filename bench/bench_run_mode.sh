#!/usr/bin/env bash
# Times tessel's run mode against `wc -w` on the same generated 100 MB corpus, in one run, and
# shows that its peak memory follows the vocabulary, not the corpus size.
#
#   bash bench/bench_run_mode.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
bash "$root/scripts/build.sh"
bin="$root/build"
data="$root/bench/data"
mkdir -p "$data"
[ -s "$data/corpus100.txt" ] || "$bin/bench/gen_corpus" "$data/corpus100.txt"
[ -s "$data/corpus25.txt" ] || "$bin/bench/gen_corpus" "$data/corpus25.txt" 375000

cd "$data"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
timed() { "$bin/bench/run_timed" "$@" 2>&1 >/dev/null | tail -n 1; }

echo "corpus: $(du -m corpus100.txt | cut -f1) MB, $(wc -w < corpus100.txt) tokens"
best_wc=""; best_tessel=""; rss=""
for i in $(seq "$rounds"); do
  read -r w _ < <(timed wc -w corpus100.txt)
  read -r t m < <(timed "$bin/hal/tessel" -f corpus100.txt -o bench100)
  printf 'round %d: wc -w %.3f s, tessel %.3f s (%.2f x)\n' "$i" "$w" "$t" "$(ratio "$t" "$w")"
  if [ -z "$best_wc" ] || less "$w" "$best_wc"; then best_wc=$w; fi
  if [ -z "$best_tessel" ] || less "$t" "$best_tessel"; then best_tessel=$t; rss=$m; fi
done
read -r _ small_rss < <(timed "$bin/hal/tessel" -f corpus25.txt -o bench25)
printf 'best of %d: wc -w %.3f s, tessel %.3f s, ratio %.2f (target at most 2.5)\n' \
  "$rounds" "$best_wc" "$best_tessel" "$(ratio "$best_tessel" "$best_wc")"
printf 'peak memory: %d KiB on 100 MB, %d KiB on 25 MB (same vocabulary)\n' "$rss" "$small_rss"
rm -f bench100.idx bench100.grp bench25.idx bench25.grp
