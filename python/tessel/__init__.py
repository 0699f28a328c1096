"""tessel: unsupervised grammar learning from a corpus, in Python.

Learn a grammar from sentences, inspect its patterns, parse and generate with it, and measure it
against a hand-written grammar, with the same library as the programs ``tessel``,
``tessel_learn``, ``tessel_cfg`` and ``tessel_grammar`` (no program runs underneath)::

    import tessel
    target = tessel.Grammar.from_cfg("examples/toy_grammar.txt", "examples/toy_lexicon.txt")
    corpus = target.generate(2000, seed=1)
    learned = tessel.learn(corpus, "learned", window_length=5, min_significance=0.99)
    tessel.evaluate(target, learned, n=500, seed=7)     # {'recall': ..., 'precision': ..., 'f1': ...}
    learned.parse("the dog sees a cat")                 # an nltk.Tree, or None
"""
from ._grammar import EquivalenceClass, FormatError, Grammar, Pattern, brackets, evaluate
from ._learn import learn

__all__ = ["learn", "Grammar", "Pattern", "EquivalenceClass", "evaluate", "brackets", "FormatError"]
__version__ = "1.0"
