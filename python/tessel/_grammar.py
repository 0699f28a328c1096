"""A project read as a grammar: loading, parsing, generation, export, patterns and evaluation."""
from __future__ import annotations

import json
import os
from typing import Any, Dict, List, Optional, Sequence, Union

from . import _tessel

FormatError = _tessel.FormatError

Sentence = Union[str, Sequence[str]]
PathLike = Union[str, "os.PathLike[str]"]


def _words(sentence: Sentence) -> List[str]:
    """The words of a sentence: a string split at blanks, or a list of tokens; a leading "*" and a
    final token beginning with "#" are sentence markers, not words."""
    if isinstance(sentence, str):
        words = sentence.split()
    elif isinstance(sentence, (list, tuple)):
        words = [str(w) for w in sentence]
    else:
        raise TypeError(f"a sentence is a string or a list of tokens, not {type(sentence).__name__}")
    if words and words[0] == "*":
        words = words[1:]
    if words and words[-1].startswith("#"):
        words = words[:-1]
    return words


class EquivalenceClass:
    """A class of words and patterns that fill the same slot: ``id`` and ``members`` (words as
    strings, patterns as :class:`Pattern`, classes as :class:`EquivalenceClass`)."""

    def __init__(self, grammar: "Grammar", learner: int, id: int, members: list):
        self._grammar = grammar
        self._learner = learner
        self.id: int = id
        self._members = members

    @property
    def members(self) -> List[Union[str, "Pattern", "EquivalenceClass"]]:
        return [self._grammar._resolve(self._learner, m) for m in self._members]

    def __repr__(self) -> str:
        return f"EquivalenceClass(E{self.id}, {len(self._members)} members)"


class Pattern:
    """A learned (or converted) pattern.

    Attributes: ``id``; ``text``, the pattern spelled as ``patterns.txt`` spells it;
    ``significance``; ``frequency``, how often it stands in the project's trails; ``learner``,
    which learner of an output of several it belongs to (0 for a project of one); ``children``,
    its elements in order (words as strings, patterns, classes).
    """

    def __init__(self, grammar: "Grammar", record: Dict[str, Any]):
        self._grammar = grammar
        self.id: int = record["id"]
        self.learner: int = record["learner"]
        self.text: str = record["text"]
        self.significance: float = record["significance"]
        self.frequency: int = record["frequency"]
        self._children = record["children"]

    @property
    def children(self) -> List[Union[str, "Pattern", EquivalenceClass]]:
        return [self._grammar._resolve(self.learner, c) for c in self._children]

    def to_dot(self) -> str:
        """The pattern's tree in Graphviz DOT, as ``tessel_grammar export --dot --pattern ID``."""
        return self._grammar._core.dot(self.id, self.learner)

    def _repr_svg_(self) -> str:
        import graphviz

        return graphviz.Source(self.to_dot()).pipe(format="svg").decode("utf-8")

    def __repr__(self) -> str:
        learner = f", learner {self.learner}" if self.learner else ""
        return f"Pattern(P{self.id}{learner}: {self.text})"


class Grammar:
    """A project read as a context-free grammar: a learned project, an output of several learners
    (read as one grammar: what any learner derives), or a hand-written grammar."""

    def __init__(self, core: "_tessel.Grammar", path: Optional[str] = None):
        self._core = core
        self.path: Optional[str] = path
        self._patterns: Optional[List[Pattern]] = None
        self._by_id: Dict[tuple, Pattern] = {}

    @classmethod
    def load(cls, path: PathLike) -> "Grammar":
        """Reads any project the programs read: a directory (what ``tessel_learn`` or
        ``tessel_cfg`` writes, or an output of several learners) or an index file with
        ``graph.dat`` and ``patterns.dat`` beside it. Raises FileNotFoundError or FormatError."""
        path = os.fspath(path)
        return cls(_tessel.Grammar.load(path), path)

    @classmethod
    def from_cfg(cls, grammar_path: PathLike, lexicon_path: PathLike) -> "Grammar":
        """The grammar of a hand-written CFG and lexicon, as ``tessel_cfg`` reads them."""
        import tempfile

        grammar_path, lexicon_path = os.fspath(grammar_path), os.fspath(lexicon_path)
        for p in (grammar_path, lexicon_path):
            if not os.path.isfile(p):
                raise FileNotFoundError(f"{p}: no such file")
        with tempfile.TemporaryDirectory(prefix="tessel-cfg-") as d:
            _tessel.convert_cfg(grammar_path, lexicon_path, d)
            core = _tessel.Grammar.load(d)
        core.set_name(grammar_path)
        return cls(core, grammar_path)

    def accepts(self, sentence: Sentence) -> bool:
        """Whether the grammar derives the sentence (a string, or a list of tokens)."""
        return self._core.accepts(_words(sentence))

    def parse(self, sentence: Sentence, partial: bool = False):
        """The analysis of the sentence as an ``nltk.Tree`` (labels START, P<id>, E<id>), or None
        when the grammar does not derive it. Of several learners, the analysis with the fewest
        nodes is taken, as ``tessel_grammar parse --brackets`` does.

        partial: a sentence the grammar does not derive gets an analysis too, as
        ``tessel_grammar parse --brackets --partial`` gives it: a tree labelled PARTIAL whose
        children are the fewest learned units that cover the sentence (pattern trees where they
        match, words elsewhere)."""
        import nltk

        def build(node):
            label, children = node
            return nltk.Tree(label, [c if isinstance(c, str) else build(c) for c in children])

        words = _words(sentence)
        found = self._core.parse_tree(words)
        if found is None:
            return build(self._core.cover_tree(words)) if partial else None
        tree, _learner = found
        return build(tree)

    def generate(self, n: int, seed: int = 1, max_depth: int = 100) -> List[str]:
        """n sentences sampled from the grammar, the same as ``tessel_grammar generate -n N --seed
        SEED``."""
        if not isinstance(n, int) or n < 0:
            raise ValueError(f"n must be a whole number, 0 or more; found {n!r}")
        if max_depth < 1:
            raise ValueError(f"max_depth must be 1 or more; found {max_depth!r}")
        return self._core.generate(n, seed, max_depth)

    def to_cfg(self) -> str:
        """The grammar in the rule notation of NLTK's ``CFG.fromstring`` (``export --cfg``)."""
        return self._core.cfg()

    def to_nltk(self):
        """The grammar as an ``nltk.CFG``: what ``tessel_grammar export --cfg`` writes."""
        import nltk

        return nltk.CFG.fromstring(self.to_cfg())

    def to_json(self) -> dict:
        """The store as ``tessel_grammar export --json`` writes it."""
        return json.loads(self._core.json())

    @property
    def patterns(self) -> List[Pattern]:
        """Every pattern, in ascending id (of each learner in turn, for several learners)."""
        if self._patterns is None:
            self._patterns = [Pattern(self, r) for r in self._core.patterns()]
            self._by_id = {(p.learner, p.id): p for p in self._patterns}
        return list(self._patterns)

    def pattern(self, id: int, learner: int = 0) -> Pattern:
        """The pattern with this id (of this learner, for an output of several)."""
        self.patterns
        try:
            return self._by_id[(learner, id)]
        except KeyError:
            raise KeyError(f"no pattern {id}" + (f" in learner {learner}" if learner else "")) from None

    def _resolve(self, learner: int, item):
        kind = item[0]
        if kind == "word":
            return item[1]
        if kind == "pattern":
            self.patterns
            return self._by_id.get((learner, item[1]), f"P{item[1]}")
        if kind == "class":
            return EquivalenceClass(self, learner, item[1], item[2])
        return f"E{item[1]}" if kind == "classref" else f"?{item[1]}"

    @property
    def learners(self) -> int:
        """How many learners the grammar combines (0 for a project of one)."""
        return self._core.learners()

    def summary(self) -> dict:
        """Counts and, for an output of ``tessel_learn``, its parameters and what each epoch did."""
        info: Dict[str, Any] = {
            "path": self.path,
            "words": self._core.words(),
            "trails": self._core.trails(),
            "patterns": self._core.pattern_count(),
            "classes": self._core.classes(),
            "learners": self.learners,
        }
        if self.path and os.path.isdir(self.path):
            try:
                with open(os.path.join(self.path, "summary.json"), encoding="utf-8") as f:
                    saved = json.load(f)
            except (OSError, ValueError):
                saved = None
            if isinstance(saved, dict):
                for key in ("mode", "parameters", "driver", "epochs", "exit_reason", "seconds", "learners", "origin"):
                    if key in saved:
                        info["learner_summaries" if key == "learners" else key] = saved[key]
        return info

    def __repr__(self) -> str:
        several = f", {self.learners} learners" if self.learners else ""
        return f"Grammar({self.path!r}: {self._core.pattern_count()} patterns, {self._core.classes()} classes{several})"


def _grammar(g: Union[Grammar, PathLike]) -> Grammar:
    return g if isinstance(g, Grammar) else Grammar.load(g)


def evaluate(target: Union[Grammar, PathLike], learned: Union[Grammar, PathLike, Sequence[Union[Grammar, PathLike]]],
             n: int = 1000, seed: int = 1, max_depth: int = 100) -> Dict[str, Any]:
    """Recall, precision and F1 of learned grammars against a target, the same figures as
    ``tessel_grammar eval --target T --learned L -n N --seed S``: recall is the share of N target
    sentences that a learned grammar accepts, precision the share of N learned sentences that the
    target accepts. Grammars are :class:`Grammar` objects or project paths."""
    if not isinstance(n, int) or n < 1:
        raise ValueError(f"n must be a whole number, 1 or more; found {n!r}")
    t = _grammar(target)
    many = learned if isinstance(learned, (list, tuple)) else [learned]
    if not many:
        raise ValueError("learned names no grammar")
    ls = [_grammar(g) for g in many]
    return _tessel.evaluate(t._core, [g._core for g in ls], n, seed, max_depth)


def brackets(gold_lines: Sequence[str], test_lines: Sequence[str]) -> Dict[str, Any]:
    """Unlabeled bracket precision, recall and F1 of test bracketings against gold ones, one
    sentence per line as ``tessel_grammar brackets`` scores them (a line's bracketing is its last
    tab-separated field), with the right-branching baseline under ``rightBranching``."""
    return _tessel.brackets([l.rstrip("\n") for l in gold_lines], [l.rstrip("\n") for l in test_lines])
