#!/usr/bin/env bash
# What the Python package costs beside the programs it wraps.
#
#   bash bench/bench_python.sh [-g GRAMMAR] [-s SENTENCES] [-S SENTENCES] [-r ROUNDS] [-t FIRST:LAST]
#                              [-p PARTS] [-f]
#
# learn: tessel_learn against tessel.learn on the same project (tessel -f corpus -o c, made once)
#   with the same switches (tessel_learn's defaults), as CPU seconds (user + system) of the whole
#   process, ROUNDS alternating runs; beside them the interpreter's start with and without
#   `import tessel`, the engine's own epoch seconds from summary.json, and tessel.learn timed
#   piece by piece (bench/bench_python.py learn-pieces). Both outputs must be the same, byte for
#   byte. Target: Python at most 5% more.
# load: a project learned once from a large corpus, loaded by `tessel_grammar parse DIR
#   < /dev/null` (which loads it, builds the grammar and the parser, parses nothing and frees
#   them; wall seconds of the process) against tessel.Grammar.load(DIR) timed inside Python, with
#   the parser built by a first accepts([]) (Grammar.load builds the grammar; the parser comes
#   with the first parse) and the grammar freed (del), ROUNDS alternating runs after one warm-up
#   of each; beside them the whole Python process. Target: Python at most 1.2 times the program.
# instructions: the instructions each process executes (valgrind's cachegrind, one run each):
#   tessel_learn and tessel.learn as above, tessel_grammar parse and the Python load, and the
#   interpreter's start with import tessel, with and without Grammar.load of the learned output.
#   Unlike seconds they do not move with what else the machine runs, so they settle a difference
#   of a few percent that the timings cannot; skipped when valgrind is missing.
#
# -g GRAMMAR    the example grammar of the corpora (default nested; scripts/make_corpora.sh, seed 1)
# -s SENTENCES  the corpus of the learn part (default 10000)
# -S SENTENCES  the corpus learned once for the load part (default 100000)
# -r ROUNDS     rounds of each measurement (default 5; the interpreter's start gets twice as many)
# -t FIRST:LAST learn the load part's project from these trails only (--trails; the whole graph
#               is still searched): for a corpus whose learning takes too long
# -p PARTS      the parts to run, of "learn load instructions" (default all three)
# -f            learn the load part's project again even when its stamp matches
#
# BUILD names the build directory (default build/, whose programs and package are built first).
# Everything is kept under bench/data/python/: corpora, projects, outputs, the learned project
# (reused while the corpus, the switches and tessel_learn are unchanged), the copies of the
# programs and the package that are measured (programs/), runs.tsv (every figure) and report.txt
# (the table printed at the end).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
grammar=nested
learn_n=10000
load_n=100000
rounds=5
trails=
parts="learn load instructions"
force=0
while getopts "g:s:S:r:t:p:f" opt; do
  case $opt in
    g) grammar=$OPTARG ;;
    s) learn_n=$OPTARG ;;
    S) load_n=$OPTARG ;;
    r) rounds=$OPTARG ;;
    t) trails=$OPTARG ;;
    p) parts=$OPTARG ;;
    f) force=1 ;;
    *) sed -n '2,38p' "$0" >&2; exit 2 ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "bench_python: -r wants a positive number" >&2; exit 2; }

if [ -z "${BUILD:-}" ]; then
  build=$root/build
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" $(bash "$root/scripts/generator.sh" "$build") -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target tessel tessel_cfg tessel_learn tessel_grammar tessel_python >/dev/null
else
  build=$(cd "$BUILD" && pwd)
fi
data=$root/bench/data/python
mkdir -p "$data/out"
# The programs and the package are copied first, so that a rebuild while the benchmark runs
# changes nothing it measures.
programs=$data/programs
rm -rf "$programs" && mkdir -p "$programs/python"
cp "$build/hal/tessel" "$build/learn/tessel_learn" "$build/grammar/tessel_grammar" "$programs/"
cp -r "$build/python/tessel" "$programs/python/"
python=/usr/bin/python3
export PYTHONPATH=$programs/python
helper=$root/bench/bench_python.py
learn_bin=$programs/tessel_learn
grammar_bin=$programs/tessel_grammar
package=$("$python" -c 'import os, tessel; print(os.path.dirname(tessel._tessel.__file__))')
[ "$package" = "$programs/python/tessel" ] || { echo "bench_python: tessel comes from $package, not $programs/python" >&2; exit 1; }
runs=$data/runs.tsv
: >"$runs"
note() { printf '#%s\t0\t%s\n' "$1" "$2" >>"$runs"; }
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$runs"; }

# "wall cpu" of a command (bash's time; cpu is user + system, children included), its standard
# output in the file named first, standard input from /dev/null. A failure ends the benchmark.
timed() {
  local out=$1 t
  shift
  local TIMEFORMAT='%R %U %S'
  if ! t=$( { time "$@" </dev/null >"$out" 2>"$out.err"; } 2>&1 ); then
    echo "bench_python: failed: $*" >&2
    cat "$out.err" >&2
    exit 1
  fi
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

# The instructions a command executes (valgrind's cachegrind without its cache simulation), its
# standard output in the file named first.
irefs() {
  local out=$1
  shift
  if ! valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null --log-file="$out.valgrind" \
       "$@" </dev/null >"$out" 2>"$out.err"; then
    echo "bench_python: failed under valgrind: $*" >&2
    cat "$out.err" "$out.valgrind" >&2
    exit 1
  fi
  sed -n 's/.*I *refs: *//p' "$out.valgrind" | tr -d ,
}

# The seconds of a tessel_learn output's epochs (summary.json).
epoch_seconds() {
  "$python" -c 'import json, sys; print(sum(e["seconds"] for e in json.load(open(sys.argv[1]))["epochs"]))' "$1/summary.json"
}

same_output() {
  local f
  for f in patterns.dat graph.dat c.idx; do
    cmp -s "$1/$f" "$2/$f" || { echo "bench_python: $1/$f and $2/$f differ" >&2; exit 1; }
  done
}

part() { [[ " $parts " == *" $1 "* ]]; }
sizes=()
part learn || part instructions && sizes+=("$learn_n")
part load || part instructions && sizes+=("$load_n")
[ ${#sizes[@]} -gt 0 ] || { echo "bench_python: -p names no part (learn, load, instructions)" >&2; exit 2; }
BUILD=$build GRAMMARS=$grammar SIZES="${sizes[*]}" bash "$root/scripts/make_corpora.sh" "$data/corpora" 1 >/dev/null
# The projects of tessel -f corpus -o c, made again on every run (tessel is deterministic).
for n in "${sizes[@]}"; do
  dir=$data/project-$grammar-$n
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$programs/tessel" -f "$data/corpora/$grammar/$n.txt" -o c >/dev/null)
done
learn_dir=$data/project-$grammar-$learn_n
load_dir=$data/project-$grammar-$load_n
learned=$data/learned-$grammar-$load_n

# The project of the load part, learned when its stamp (the input, tessel_learn and the switches)
# does not match.
learn_once() {
  local switches=(--quiet) stamp w c
  [ -n "$trails" ] && switches+=(--trails "$trails")
  stamp=$(cat "$load_dir/c.idx" "$load_dir/c.grp" "$learn_bin" | sha256sum | cut -d' ' -f1)" ${switches[*]}"
  if [ "$force" = 1 ] || [ ! -f "$learned.stamp" ] || [ "$(cat "$learned.stamp")" != "$stamp" ] ||
     [ ! -f "$learned/summary.json" ]; then
    echo "load: learning $grammar, $load_n sentences (${switches[*]}) once" >&2
    rm -f "$learned.stamp"
    read -r w c < <(timed "$data/out/stdout" "$learn_bin" --index "$load_dir/c.idx" --graph "$load_dir/c.grp" \
      --output "$learned" "${switches[@]}")
    echo "  learned in $w s wall, $c s CPU" >&2
    echo "$stamp" >"$learned.stamp"
  fi
  force=0
  note load_project "$("$python" -c '
import json, sys
s = json.load(open(sys.argv[1] + "/summary.json"))
f = s["final"]
print("%s, %d trails, %d patterns, %d classes, learned in %.0f s with %s" % (
    sys.argv[2], s["trails_in_graph"], f["patterns"], f["classes"], s["seconds"], sys.argv[3]))' \
    "$learned" "$grammar" "${switches[*]}")"
}

note machine "$(nproc) processors; load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

if part learn; then
  dir=$learn_dir
  note learn_corpus "$grammar, $learn_n sentences"
  echo "learn: $grammar, $learn_n sentences, $rounds rounds" >&2
  cpp=$data/out/learn-cpp
  py=$data/out/learn-py
  pieces=$data/out/learn-pieces
  for r in $(seq 1 "$rounds"); do
    # The three runs in a rotating order, so that a slow stretch of the machine falls on each.
    order=(cpp py pieces)
    for _ in $(seq 2 "$r"); do order=("${order[@]:1}" "${order[0]}"); done
    for what in "${order[@]}"; do
      case $what in
        cpp)
          rm -rf "$cpp"
          read -r w c < <(timed "$data/out/stdout" "$learn_bin" --index "$dir/c.idx" --graph "$dir/c.grp" \
            --output "$cpp" --quiet)
          record learn.cpp.wall "$r" "$w"; record learn.cpp.cpu "$r" "$c"
          record learn.cpp.epoch "$r" "$(epoch_seconds "$cpp")" ;;
        py)
          rm -rf "$py"
          read -r w c < <(timed "$data/out/stdout" "$python" -c 'import sys, tessel; tessel.learn(sys.argv[1], sys.argv[2])' \
            "$dir" "$py")
          record learn.py.wall "$r" "$w"; record learn.py.cpu "$r" "$c"
          record learn.py.epoch "$r" "$(epoch_seconds "$py")" ;;
        pieces)
          rm -rf "$pieces"
          read -r _ c < <(timed "$data/out/pieces" "$python" "$helper" learn-pieces "$dir" "$pieces")
          read -r p_start p_import p_run p_load p_whole <"$data/out/pieces"
          record pieces.start "$r" "$p_start"; record pieces.import "$r" "$p_import"
          record pieces.learn_run "$r" "$p_run"; record pieces.grammar_load "$r" "$p_load"
          record pieces.whole "$r" "$p_whole"; record pieces.process "$r" "$c" ;;
      esac
    done
    same_output "$cpp" "$py"
    same_output "$cpp" "$pieces"
    echo "  round $r: tessel_learn $(awk -F'\t' -v r="$r" '$1 == "learn.cpp.cpu" && $2 == r { print $3 }' "$runs") s," \
      "tessel.learn $(awk -F'\t' -v r="$r" '$1 == "learn.py.cpu" && $2 == r { print $3 }' "$runs") s CPU" >&2
  done
  for r in $(seq 1 $((2 * rounds))); do
    read -r w c < <(timed "$data/out/stdout" "$python" -c pass)
    record start.pass.wall "$r" "$w"; record start.pass.cpu "$r" "$c"
    read -r w c < <(timed "$data/out/stdout" "$python" -c 'import tessel')
    record start.import.wall "$r" "$w"; record start.import.cpu "$r" "$c"
  done
fi

if part load; then
  learn_once
  echo "load: $learned, $rounds rounds" >&2
  timed "$data/out/stdout" "$grammar_bin" parse "$learned" >/dev/null
  timed "$data/out/load" "$python" "$helper" load "$learned" >/dev/null
  for r in $(seq 1 "$rounds"); do
    order=(cpp py)
    [ $((r % 2)) = 0 ] && order=(py cpp)
    for what in "${order[@]}"; do
      case $what in
        cpp)
          read -r w c < <(timed "$data/out/stdout" "$grammar_bin" parse "$learned")
          grep -q '^Accepted 0 of 0 sentences' "$data/out/stdout.err" ||
            { echo "bench_python: tessel_grammar parse said: $(cat "$data/out/stdout.err")" >&2; exit 1; }
          record load.cpp.wall "$r" "$w"; record load.cpp.cpu "$r" "$c" ;;
        py)
          read -r w c < <(timed "$data/out/load" "$python" "$helper" load "$learned")
          read -r l p e f lc <"$data/out/load"
          record load.py.load_parser_cpu "$r" "$lc"
          record load.py.wall "$r" "$w"; record load.py.cpu "$r" "$c"
          record load.py.load "$r" "$l"; record load.py.parser "$r" "$p"
          record load.py.empty "$r" "$e"; record load.py.free "$r" "$f" ;;
      esac
    done
  done
fi
if part instructions; then
  if ! command -v valgrind >/dev/null; then
    echo "instructions: valgrind is missing; skipped" >&2
  else
    grep -q '^#load_project' "$runs" || learn_once
    note learn_corpus "$grammar, $learn_n sentences"
    echo "instructions: valgrind, one run each (minutes)" >&2
    rm -rf "$data/out/ins-cpp" "$data/out/ins-py"
    record ins.learn.cpp 1 "$(irefs "$data/out/stdout" "$learn_bin" --index "$learn_dir/c.idx" --graph "$learn_dir/c.grp" \
      --output "$data/out/ins-cpp" --quiet)"
    record ins.learn.py 1 "$(irefs "$data/out/stdout" "$python" -c 'import sys, tessel; tessel.learn(sys.argv[1], sys.argv[2])' \
      "$learn_dir" "$data/out/ins-py")"
    same_output "$data/out/ins-cpp" "$data/out/ins-py"
    record ins.start.import 1 "$(irefs "$data/out/stdout" "$python" -c 'import tessel')"
    record ins.start.load_output 1 "$(irefs "$data/out/stdout" "$python" -c 'import sys, tessel; tessel.Grammar.load(sys.argv[1])' \
      "$data/out/ins-py")"
    record ins.load.cpp 1 "$(irefs "$data/out/stdout" "$grammar_bin" parse "$learned")"
    record ins.load.py 1 "$(irefs "$data/out/load" "$python" "$helper" load "$learned")"
  fi
fi
note machine_end "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"

"$python" "$helper" report "$runs" | tee "$data/report.txt"
grep '^#machine' "$runs" | cut -f3 | sed 's/^/# /' | tee -a "$data/report.txt"
