"""Grammar (load, from_cfg, generate, parse, accepts, to_nltk, patterns), evaluate and brackets,
each against what tessel_grammar says of the same projects."""
import json

import nltk
import pytest

import tessel
from conftest import EXAMPLES, run


def bracket_string(tree, words):
    """A parse as tessel_grammar parse --brackets writes it: a bracket around every node of two
    words or more (one for a chain of nodes over the same words); the bare sentence for None."""
    if tree is None:
        return " ".join(words)

    def render(node):
        if isinstance(node, str):
            return node
        children = list(node)
        while len(children) == 1 and isinstance(children[0], nltk.Tree):
            children = list(children[0])
        inner = " ".join(render(c) for c in children)
        return f"[{inner}]" if len(node.leaves()) >= 2 else inner

    return render(tree)


@pytest.fixture(scope="session")
def sentences(toy_dir):
    """Sentences of the toy grammar, and the same reversed (mostly rejected)."""
    drawn = run("tessel_grammar", "generate", toy_dir, "-n", 150, "--seed", 5).splitlines()
    return drawn + [" ".join(reversed(s.split())) for s in drawn[:50]]


@pytest.fixture(params=["target", "learned", "ensemble"])
def grammar_and_dir(request, toy, toy_dir, learned, learned_dir, ensemble, ensemble_run):
    return {"target": (toy, toy_dir), "learned": (learned, learned_dir),
            "ensemble": (ensemble, ensemble_run[0])}[request.param]


def test_generate_equals_tessel_grammar_generate(grammar_and_dir):
    grammar, directory = grammar_and_dir
    for n, seed in ((40, 1), (25, 12345)):
        assert grammar.generate(n, seed=seed) == run("tessel_grammar", "generate", directory, "-n", n,
                                                     "--seed", seed).splitlines()
    assert grammar.generate(0) == []


def test_parse_and_accepts_agree_with_tessel_grammar_parse(grammar_and_dir, sentences):
    grammar, directory = grammar_and_dir
    text = "\n".join(sentences) + "\n"
    verdicts = run("tessel_grammar", "parse", directory, input=text).splitlines()
    analyses = run("tessel_grammar", "parse", directory, "--brackets", input=text).splitlines()
    accepted = 0
    for sentence, verdict, analysis in zip(sentences, verdicts, analyses, strict=True):
        words = sentence.split()
        tree = grammar.parse(sentence)
        assert grammar.accepts(sentence) == (verdict[0] == "1") == (tree is not None), sentence
        if tree is not None:
            accepted += 1
            assert tree.label() == "START"
            assert tree.leaves() == words
        assert bracket_string(tree, words) == analysis.split("\t")[1], sentence
    assert 0 < accepted < len(sentences)


def test_partial_parses_agree_with_tessel_grammar_parse_partial(grammar_and_dir, sentences):
    grammar, directory = grammar_and_dir
    extra = ["the zebra chases a dog", "dog dog the"]  # a word no grammar has; a jumble
    text = "\n".join(sentences + extra) + "\n"
    analyses = run("tessel_grammar", "parse", directory, "--brackets", "--partial", input=text).splitlines()
    rejected = 0
    for sentence, analysis in zip(sentences + extra, analyses, strict=True):
        words = sentence.split()
        tree = grammar.parse(sentence, partial=True)
        assert tree.leaves() == words, sentence
        if analysis.startswith("0"):
            rejected += 1
            assert tree.label() == "PARTIAL"
            assert grammar.parse(sentence) is None
        else:
            assert tree == grammar.parse(sentence)
        assert bracket_string(tree, words) == analysis.split("\t")[1], sentence
    assert rejected > 0


def test_parse_takes_tokens_and_markers(learned, corpus):
    sentence = corpus[0]
    tree = learned.parse(sentence)
    assert tree is not None
    assert learned.parse(sentence.split()) == tree
    assert learned.parse(["*"] + sentence.split() + ["#"]) == tree
    assert learned.accepts(f"* {sentence} #")
    assert learned.parse("dog dog dog the") is None
    with pytest.raises(TypeError):
        learned.parse(42)


def test_evaluate_equals_tessel_grammar_eval(toy, toy_dir, learned, learned_dir, ensemble_run, tmp_path):
    ensemble_dir = ensemble_run[0]
    cases = [(learned, [learned_dir], 300, 7), ([learned_dir, ensemble_dir], [learned_dir, ensemble_dir], 200, 3)]
    for ours_learned, dirs, n, seed in cases:
        ours = tessel.evaluate(toy, ours_learned, n=n, seed=seed)
        args = ["eval", "--target", toy_dir, "-n", n, "--seed", seed, "--json", tmp_path / "eval.json"]
        for d in dirs:
            args += ["--learned", d]
        run("tessel_grammar", *args)
        theirs = json.loads((tmp_path / "eval.json").read_text())
        for key in ("recall", "precision", "f1", "n", "seed", "recalled", "precise", "retries"):
            assert ours[key] == theirs[key], key
        assert 0 < ours["recall"] < 1
    # a target given as a path reads as the same grammar
    assert tessel.evaluate(toy_dir, learned_dir, n=100, seed=2) == tessel.evaluate(toy, learned, n=100, seed=2)


def test_brackets_equal_tessel_grammar_brackets(toy_dir, learned, learned_dir, tmp_path):
    gold = run("tessel_grammar", "generate", toy_dir, "-n", 200, "--seed", 9, "--brackets")
    test = run("tessel_grammar", "parse", learned_dir, "--brackets", input="".join(
        line.split("\t")[0] + "\n" for line in gold.splitlines()))
    (tmp_path / "gold").write_text(gold)
    (tmp_path / "test").write_text(test)
    run("tessel_grammar", "brackets", "--gold", tmp_path / "gold", "--test", tmp_path / "test",
        "--json", tmp_path / "b.json")
    theirs = json.loads((tmp_path / "b.json").read_text())
    ours = tessel.brackets(gold.splitlines(keepends=True), test.splitlines())
    for key in ("precision", "recall", "f1", "gold", "test", "matched", "rightBranching"):
        assert ours[key] == theirs[key], key
    assert ours["sentences"] == 200

    # by hand: one of two spans matched; right branching matches none
    figures = tessel.brackets(["the big dog runs\t[[the [big dog]] runs]"], ["[the [[big dog] runs]]"])
    assert (figures["precision"], figures["recall"], figures["matched"]) == (0.5, 0.5, 1)
    assert figures["rightBranching"]["f1"] == 0


def test_to_nltk_accepts_what_the_grammar_accepts(tmp_path):
    small = tessel.Grammar.from_cfg(EXAMPLES / "small_grammar.txt", EXAMPLES / "small_lexicon.txt")
    learned = tessel.learn(small.generate(300, seed=4), tmp_path / "out", window_length=5, min_significance=0.99)
    sentences = small.generate(8, seed=5) + ["the dog", "dog the sleeps", "the big big dog sleeps"]
    for grammar in (small, learned):
        cfg = grammar.to_nltk()
        parser = nltk.ChartParser(cfg)
        for s in sentences:
            words = s.split()
            try:
                cfg.check_coverage(words)  # nltk's parsers refuse words the grammar lacks
            except ValueError:
                assert not grammar.accepts(s), s
                continue
            assert any(True for _ in parser.parse(words)) == grammar.accepts(s), s
    assert small.accepts(sentences[0]) and not small.accepts("the dog")


def test_patterns_spell_as_patterns_txt(learned, learned_dir, ensemble, ensemble_run):
    for grammar, directory, learners in ((learned, learned_dir, [0]), (ensemble, ensemble_run[0], [1, 2, 3])):
        for learner in learners:
            where = directory / f"learner-{learner}" if learner else directory
            lines = dict(line.split("\t", 1) for line in (where / "patterns.txt").read_text().splitlines())
            mine = [p for p in grammar.patterns if p.learner == learner]
            assert {f"P{p.id}": p.text for p in mine} == lines
            assert [p.id for p in mine] == sorted(p.id for p in mine)
            assert grammar.pattern(mine[-1].id, learner) is mine[-1]

    kinds = set()

    def walk(item, depth):
        kinds.add(type(item))
        assert isinstance(item, (str, tessel.Pattern, tessel.EquivalenceClass)), item
        if isinstance(item, tessel.EquivalenceClass) and depth < 3:
            assert item.members
            for m in item.members:
                walk(m, depth + 1)

    for p in learned.patterns:
        assert p.children and p.frequency >= 0 and 0 < p.significance <= 1
        for c in p.children:
            walk(c, 0)
    assert kinds == {str, tessel.Pattern, tessel.EquivalenceClass}
    with pytest.raises(KeyError):
        learned.pattern(10 ** 6)


def test_pattern_draws_as_svg(learned):
    pattern = max(learned.patterns, key=lambda p: len(p.text))
    dot = pattern.to_dot()
    assert dot.lstrip().startswith("digraph") and f"{pattern.id}" in dot
    svg = pattern._repr_svg_()
    assert "<svg" in svg and "</svg>" in svg
    first_word = next(c for c in pattern.text.split() if c not in "{}[]|")
    assert first_word in svg
