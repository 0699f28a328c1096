#!/usr/bin/env python3
"""Writes examples/sample_corpus.txt: sentences drawn from a small English-like grammar.

One sentence per line, tokens separated by blanks, each sentence ended by "#".
Deterministic: the same seed gives the same corpus.
"""
import random
import sys

GRAMMAR = {
    "S": [["NP", "VP"], ["NP", "VP"], ["NP", "VP", "CONJ", "NP", "VP"]],
    "NP": [["DET", "N"], ["DET", "N"], ["DET", "ADJ", "N"], ["PN"], ["DET", "N", "PP"]],
    "VP": [["VI"], ["VT", "NP"], ["VT", "NP"], ["VI", "PP"], ["VS", "that", "S"]],
    "PP": [["P", "NP"]],
    "DET": [["the"], ["the"], ["a"], ["every"], ["this"]],
    "ADJ": [["big"], ["small"], ["old"], ["happy"], ["red"], ["quiet"]],
    "N": [["cat"], ["dog"], ["bird"], ["girl"], ["boy"], ["house"], ["garden"], ["tree"], ["ball"], ["book"]],
    "PN": [["alice"], ["bob"], ["carol"]],
    "VI": [["sleeps"], ["runs"], ["sings"], ["waits"]],
    "VT": [["sees"], ["likes"], ["chases"], ["finds"], ["reads"]],
    "VS": [["thinks"], ["says"], ["knows"]],
    "P": [["in"], ["near"], ["under"], ["with"]],
    "CONJ": [["and"], ["but"]],
}


def expand(symbol, rng, depth):
    if symbol not in GRAMMAR:
        return [symbol]
    rules = GRAMMAR[symbol]
    if depth > 3:  # keep recursion through S and PP shallow
        rules = [r for r in rules if "S" not in r and "PP" not in r] or rules
    words = []
    for part in rng.choice(rules):
        words += expand(part, rng, depth + 1)
    return words


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 400
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    for _ in range(count):
        print(" ".join(expand("S", rng, 0) + ["#"]))


if __name__ == "__main__":
    main()
