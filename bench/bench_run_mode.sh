#!/usr/bin/env bash
# Times tessel's run mode against `wc -w` on the same generated 100 MB corpus, and shows that its
# peak memory follows the vocabulary, not the corpus size.
#
#   bash bench/bench_run_mode.sh [PAIRS]
#
# After one warm-up run of each (so the corpus is in the page cache), wc -w and tessel run in turn
# PAIRS times (default 5). The figure is the median over the pairs of tessel's user CPU time over
# wc's: pairing keeps the ratio fair when the machine's speed drifts, and the median is not moved
# by one slow or lucky run. User + system time is shown beside it; tessel writes a 370 MB graph,
# so its system time is mostly the kernel's copy of that.
#
# NO_BUILD=1 skips scripts/build.sh (which builds everything and installs the Python package) and
# times the tessel, gen_corpus and run_timed already built in build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pairs=${1:-5}
[ "${NO_BUILD:-}" = 1 ] || bash "$root/scripts/build.sh"
bin="$root/build"
data="$root/bench/data"
mkdir -p "$data"
[ -s "$data/corpus100.txt" ] || "$bin/bench/gen_corpus" "$data/corpus100.txt"
[ -s "$data/corpus25.txt" ] || "$bin/bench/gen_corpus" "$data/corpus25.txt" 375000

cd "$data"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# The median of the numbers on standard input, with $1 decimals.
median() { sort -g | awk -v d="$1" '{ v[NR] = $1 } END { printf "%.*f", d, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# "user system" CPU seconds of a command.
cpu() { local TIMEFORMAT='%U %S'; { time "$@" >/dev/null 2>&1; } 2>&1; }
timed() { "$bin/bench/run_timed" "$@" 2>&1 >/dev/null | tail -n 1; }
wc_run() { wc -w corpus100.txt; }
tessel_run() { "$bin/hal/tessel" -f corpus100.txt -o bench100; }

echo "corpus: $(du -m corpus100.txt | cut -f1) MB, $(wc -w < corpus100.txt) tokens"
cpu wc_run >/dev/null
cpu tessel_run >/dev/null
wc_user=(); tessel_user=(); user_ratio=(); cpu_ratio=()
for i in $(seq "$pairs"); do
  read -r wu ws < <(cpu wc_run)
  read -r tu ts < <(cpu tessel_run)
  wc_user+=("$wu"); tessel_user+=("$tu")
  user_ratio+=("$(ratio "$tu" "$wu")")
  cpu_ratio+=("$(awk -v a="$tu" -v b="$ts" -v c="$wu" -v d="$ws" 'BEGIN { printf "%.3f", (a + b) / (c + d) }')")
  printf 'pair %d: user s: wc -w %.2f, tessel %.2f (%.2f x); user+sys: %.2f x\n' "$i" "$wu" "$tu" "${user_ratio[-1]}" "${cpu_ratio[-1]}"
done
printf 'median of %d pairs: user s: wc -w %s, tessel %s; tessel/wc user ratio %s (target at most 1.5), user+sys ratio %s\n' \
  "$pairs" "$(printf '%s\n' "${wc_user[@]}" | median 3)" "$(printf '%s\n' "${tessel_user[@]}" | median 3)" \
  "$(printf '%s\n' "${user_ratio[@]}" | median 2)" "$(printf '%s\n' "${cpu_ratio[@]}" | median 2)"
read -r _ rss < <(timed "$bin/hal/tessel" -f corpus100.txt -o bench100)
read -r _ small_rss < <(timed "$bin/hal/tessel" -f corpus25.txt -o bench25)
printf 'peak memory: %d KiB on 100 MB, %d KiB on 25 MB (same vocabulary)\n' "$rss" "$small_rss"
rm -f bench100.idx bench100.grp bench25.idx bench25.grp
