#!/usr/bin/env python3
"""Writes a grammar of RULES alternatives and its lexicon for tessel_cfg, for the parsing benchmark.

    make_bench_grammar.py GRAMMAR_FILE LEXICON_FILE [RULES [SEED]]

50 categories of 20 words each (1 000 words). Labels L0, L1, ... have 8 alternatives each of one
to four symbols, mostly categories and labels of higher number, one in twenty-five a label of lower or
equal number, so the grammar recurses (left recursion included) yet its sentences stay short.
SIGMA takes what is left of the alternatives. Deterministic for a seed.
"""
import random
import sys


def main():
    grammar_file, lexicon_file = sys.argv[1], sys.argv[2]
    rules = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    categories = ["C%d" % i for i in range(50)]
    with open(lexicon_file, "w") as out:
        for i, c in enumerate(categories):
            for j in range(20):
                out.write("w%d_%d %s\n" % (i, j, c))

    per_label = 8
    labels = ["L%d" % i for i in range((rules - 4) // per_label)]
    blocks = []
    for i, label in enumerate(labels):
        alternatives = set()
        while len(alternatives) < per_label:
            symbols = []
            for k in range(rng.randint(1, 4)):
                r = rng.random()
                if r < 0.04 and k < 2:
                    symbols.append(labels[rng.randint(0, i)])
                elif r < 0.25 and i + 1 < len(labels):
                    symbols.append(labels[rng.randint(i + 1, min(len(labels) - 1, i + 6))])
                else:
                    symbols.append(rng.choice(categories))
            # A label alone would only be a unit rule to itself or a chain: keep a word category.
            if all(s.startswith("L") for s in symbols):
                symbols.append(rng.choice(categories))
            alternatives.add(" ".join(symbols))
        blocks.append((label, sorted(alternatives)))
    left = rules - per_label * len(labels)
    sigma = sorted({"L%d %s" % (rng.randint(0, 5), rng.choice(categories)) for _ in range(left)})
    while len(sigma) < left:
        sigma = sorted(set(sigma) | {"L%d" % len(sigma)})
    with open(grammar_file, "w") as out:
        out.write("SIGMA\n" + "\n".join(sigma) + "\n")
        for label, alternatives in blocks:
            out.write("\n" + label + "\n" + "\n".join(alternatives) + "\n")


if __name__ == "__main__":
    main()
