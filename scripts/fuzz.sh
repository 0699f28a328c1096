#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/, and runs each for the given time on its seeds (fuzz/seeds/NAME/).
#
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]      (default 20 seconds, every target)
#
# A target is named as its file fuzz/NAME.cpp. Environment:
#   FUZZ_RUNS=N        stop each target after N executions instead (SECONDS still caps the time)
#   FUZZ_WORK=DIR      where the growing corpora and crash inputs go (default build-fuzz/work)
#   FUZZ_OPTIONS=...   further libFuzzer options
# A crash, a sanitizer report, an input running longer than 10 seconds or an allocation beyond
# the limits below fails the run; the input that caused it is kept as
# WORK/NAME/crash-* (or timeout-*, oom-*) and can be run again with build-fuzz/fuzz/fuzz_NAME FILE.
# Without clang the script says so and does nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${1:-20}
shift || true

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; the fuzz targets are skipped (scripts/setup.sh installs clang)"
  exit 0
fi
# Only the compiler is checked above; setup installs the rest when it is missing.
bash "$root/scripts/setup.sh" --packages-only

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*.cpp; do
    name=$(basename "$f" .cpp)
    [ "$name" = FuzzSupport ] || targets+=("$name")
  done
fi

cmake -S "$root" -B "$build" $(bash "$root/scripts/generator.sh" "$build") -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTESSEL_FUZZ=ON -DTESSEL_PYTHON=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}" >/dev/null

work=${FUZZ_WORK:-$build/work}
status=0
for name in "${targets[@]}"; do
  corpus="$work/$name/corpus"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/$name"
  dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
  runs=()
  [ -n "${FUZZ_RUNS:-}" ] && runs=(-runs="$FUZZ_RUNS")
  echo "fuzz: $name for ${seconds}s${FUZZ_RUNS:+ or $FUZZ_RUNS executions}"
  started=$SECONDS
  # One process at a time; the log keeps libFuzzer's figures (executions, cov, ft).
  if ! "$build/fuzz/fuzz_$name" "$corpus" "$seeds" "${dict[@]}" "${runs[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 \
      -artifact_prefix="$work/$name/" -print_final_stats=1 ${FUZZ_OPTIONS:-} \
      >"$work/$name/log" 2>&1; then
    echo "fuzz: $name FAILED; see $work/$name/log" >&2
    tail -n 40 "$work/$name/log" >&2
    status=1
    continue
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$work/$name/log")
  coverage=$(grep -E '^#[0-9]+' "$work/$name/log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  echo "fuzz: $name clean: $executions executions in $((SECONDS - started)) s, $coverage, corpus $(ls "$corpus" | wc -l) inputs, peak $rss MB"
done
exit "$status"
