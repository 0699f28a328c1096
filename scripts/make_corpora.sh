#!/usr/bin/env bash
# Converts the example grammars with tessel_cfg and generates from each a corpus of 1 000 and one
# of 10 000 sentences in the form tessel reads (each sentence's words, then "#"), with the gold
# bracketing of every sentence beside it.
#
#   bash scripts/make_corpora.sh [OUTDIR [SEED]]
#   GRAMMARS="toy agree" SIZES="500 1000" bash scripts/make_corpora.sh [OUTDIR [SEED]]
#
# OUTDIR (default build/corpora) receives, per grammar NAME:
#   NAME/target/        the converted project (NAME.idx, graph.dat, patterns.dat; cfg.log beside it)
#   NAME/N.txt          the corpus of N sentences
#   NAME/N.gold         its gold bracketing, one sentence per line
#   NAME/N.stamp        what the corpus was made from (below)
# SEED (default 1) seeds tessel_grammar generate.
# GRAMMARS names the grammars, separated by blanks; each needs examples/NAME_grammar.txt and
# examples/NAME_lexicon.txt. Default: small, toy and nested, then every other grammar of examples/
# in byte order of its name.
# SIZES names the corpus sizes, separated by blanks (default "1000 10000").
# BUILD names a build directory whose programs to use (default build/, made by scripts/build.sh).
#
# The target is converted again on every run (it takes milliseconds). A corpus is kept, not
# generated again, only when its N.stamp records the same seed and size, the same SHA-256 of the
# grammar, the lexicon, tessel_cfg and tessel_grammar, and the SHA-256 of the N.txt and N.gold that
# are there now; anything else (no stamp, as from an earlier version of this script, another
# seed, an edited grammar, a rebuilt program, a changed or truncated file) generates it again.
# The stamp is written last, after both files are in place.
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "make_corpora: $*" >&2; exit 2; }

seed=${2:-1}

read -r -a sizes <<< "${SIZES:-1000 10000}"
[ ${#sizes[@]} -gt 0 ] || fail "SIZES names no size"
for n in "${sizes[@]}"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || fail "a size in SIZES is a positive number; found '$n'"
done

has_grammar() { [ -f "$root/examples/$1_grammar.txt" ] && [ -f "$root/examples/$1_lexicon.txt" ]; }
if [ -n "${GRAMMARS:-}" ]; then
  read -r -a names <<< "$GRAMMARS"
else
  names=()
  for name in small toy nested; do
    if has_grammar "$name"; then names+=("$name"); fi
  done
  for file in "$root"/examples/*_grammar.txt; do
    name=$(basename "$file" _grammar.txt)
    case $name in small | toy | nested | *[[:space:]]*) continue ;; esac
    if has_grammar "$name"; then names+=("$name"); fi
  done
fi
[ ${#names[@]} -gt 0 ] || fail "GRAMMARS names no grammar"
for name in "${names[@]}"; do
  case $name in */* | .*) fail "a grammar name is a plain name; found '$name'" ;; esac
  has_grammar "$name" || fail "no grammar '$name': examples/${name}_grammar.txt and examples/${name}_lexicon.txt are needed"
done

outdir=$(mkdir -p "${1:-$root/build/corpora}" && cd "${1:-$root/build/corpora}" && pwd)
if [ -n "${BUILD:-}" ]; then
  build=$(cd "$BUILD" && pwd)
else
  bash "$root/scripts/build.sh"
  build=$root/build
fi
cfg=$build/cfg/tessel_cfg
grammar=$build/grammar/tessel_grammar
for program in "$cfg" "$grammar"; do
  [ -x "$program" ] || fail "no program $program"
done

sha() {
  if command -v sha256sum > /dev/null; then sha256sum < "$1"; else shasum -a 256 < "$1"; fi | cut -d' ' -f1
}
cfg_sha=$(sha "$cfg")
grammar_sha=$(sha "$grammar")

for name in "${names[@]}"; do
  dir=$outdir/$name
  mkdir -p "$dir/target"
  (cd "$dir/target" && "$cfg" -g "$root/examples/${name}_grammar.txt" -l "$root/examples/${name}_lexicon.txt" \
      -o "$name" > ../cfg.log)
  if grep -q '^Error' "$dir/cfg.log"; then
    echo "make_corpora: warning: tessel_cfg on $name: $(grep '^Error' "$dir/cfg.log" | tr '\n' ' ')" >&2
  fi
  made_from="seed $seed
grammar $(sha "$root/examples/${name}_grammar.txt")
lexicon $(sha "$root/examples/${name}_lexicon.txt")
tessel_cfg $cfg_sha
tessel_grammar $grammar_sha"
  for n in "${sizes[@]}"; do
    stamp=$dir/$n.stamp
    want="size $n
$made_from"
    if [ -f "$stamp" ] && [ -f "$dir/$n.txt" ] && [ -f "$dir/$n.gold" ] && [ "$(cat "$stamp")" = "$want
txt $(sha "$dir/$n.txt")
gold $(sha "$dir/$n.gold")" ]; then
      echo "$name: $n sentences, kept $dir/$n.txt, $dir/$n.gold (made with seed $seed from the same grammar and programs)"
      continue
    fi
    rm -f "$stamp"
    tmp=$dir/.$n.tmp
    if ! "$grammar" generate "$dir/target" -n "$n" --seed "$seed" --brackets > "$tmp" 2> "$dir/$n.generate.log"; then
      rm -f "$tmp"
      fail "tessel_grammar generate failed on $name, $n sentences: $(cat "$dir/$n.generate.log")"
    fi
    cut -f1 "$tmp" | sed 's/$/ #/' > "$dir/.$n.txt.tmp"
    cut -f2 "$tmp" > "$dir/.$n.gold.tmp"
    mv "$dir/.$n.txt.tmp" "$dir/$n.txt"
    mv "$dir/.$n.gold.tmp" "$dir/$n.gold"
    rm -f "$tmp"
    printf '%s\ntxt %s\ngold %s\n' "$want" "$(sha "$dir/$n.txt")" "$(sha "$dir/$n.gold")" > "$stamp.tmp"
    mv "$stamp.tmp" "$stamp"
    echo "$name: $n sentences, $(wc -w < "$dir/$n.txt") tokens -> $dir/$n.txt, $dir/$n.gold ($(cat "$dir/$n.generate.log"))"
  done
done
