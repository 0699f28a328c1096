"""Bad input raises the exception that names it: ValueError for a bad value (naming the keyword),
TypeError for a wrong kind of argument, FileNotFoundError for a missing file, tessel.FormatError
for a damaged one, and an output that is not learn's own is never replaced."""
import re
import shutil

import pytest

import tessel
from conftest import EXAMPLES


@pytest.mark.parametrize("keyword, value", [
    ("eta", 2), ("window_length", 0), ("mode", "clever"), ("order", "random"), ("trails", "5:3"),
    ("learners", 0), ("coverage", -0.5),
])
def test_bad_parameter_is_a_value_error_naming_the_keyword(keyword, value, tmp_path):
    with pytest.raises(ValueError) as e:
        tessel.learn(["a b c"], tmp_path / "out", **{keyword: value})
    message = str(e.value)
    assert re.search(rf"\b{keyword}\b", message), message
    assert "--" not in message, message
    assert not (tmp_path / "out").exists()


@pytest.mark.parametrize("call", [
    lambda d: tessel.learn(["a b"], d / "out", windowlength=3),
    lambda d: tessel.learn(42, d / "out"),
    lambda d: tessel.learn([["a", "b"], 7], d / "out"),
], ids=["unknown keyword", "corpus of a number", "sentence of a number"])
def test_wrong_kind_of_argument_is_a_type_error(call, tmp_path):
    with pytest.raises(TypeError):
        call(tmp_path)


def test_other_bad_values(learned, toy):
    with pytest.raises(ValueError, match="n"):
        learned.generate(-1)
    with pytest.raises(ValueError, match="n"):
        tessel.evaluate(toy, learned, n=0)
    with pytest.raises(ValueError, match="2"):
        tessel.brackets(["[a b]"], ["[a b]", "[c d]"])
    with pytest.raises(ValueError):
        tessel.brackets(["[a b"], ["[a b]"])


@pytest.mark.parametrize("call", [
    lambda d: tessel.learn(d / "nothing.txt", d / "out"),
    lambda d: tessel.learn(["a b"], d / "no-parent" / "out"),
    lambda d: tessel.Grammar.load(d / "nothing"),
    lambda d: tessel.Grammar.from_cfg(d / "nothing.txt", EXAMPLES / "toy_lexicon.txt"),
    lambda d: tessel.Grammar.from_cfg(EXAMPLES / "toy_grammar.txt", d / "nothing.txt"),
    lambda d: tessel.evaluate(d / "nothing", d / "nothing"),
], ids=["corpus", "output parent", "project", "grammar", "lexicon", "evaluated project"])
def test_missing_file_is_file_not_found(call, tmp_path):
    with pytest.raises(FileNotFoundError, match="nothing|no-parent"):
        call(tmp_path)


def test_project_without_its_files(learned_dir, tmp_path):
    empty = tmp_path / "empty"
    empty.mkdir()
    with pytest.raises(FileNotFoundError, match="empty"):
        tessel.learn(empty, tmp_path / "out")
    no_graph = tmp_path / "no-graph"
    shutil.copytree(learned_dir, no_graph)
    (no_graph / "graph.dat").unlink()
    with pytest.raises(FileNotFoundError, match="graph.dat"):
        tessel.learn(no_graph, tmp_path / "out")


def test_loading_a_project_without_its_files(learned_dir, tmp_path):
    with pytest.raises(FileNotFoundError, match="idx"):
        tessel.Grammar.load(tmp_path)
    no_graph = tmp_path / "no-graph"
    shutil.copytree(learned_dir, no_graph)
    (no_graph / "graph.dat").unlink()
    with pytest.raises(FileNotFoundError, match="graph.dat"):
        tessel.Grammar.load(no_graph)


def _damage(kind, source, target):
    shutil.copytree(source, target)
    if kind == "truncated patterns.dat":
        data = (target / "patterns.dat").read_bytes()
        (target / "patterns.dat").write_bytes(data[: len(data) // 2])
        return "patterns.dat"
    with open(target / "graph.dat", "a") as f:
        f.write("a 3 x 5\n")
    return r"graph.dat:\d+"


@pytest.mark.parametrize("kind", ["truncated patterns.dat", "bad graph.dat line"])
def test_damaged_file_is_a_format_error(kind, learned_dir, tmp_path):
    damaged = tmp_path / "damaged"
    where = _damage(kind, learned_dir, damaged)
    with pytest.raises(tessel.FormatError, match=where):
        tessel.Grammar.load(damaged)
    with pytest.raises(tessel.FormatError, match=where):
        tessel.learn(damaged, tmp_path / "out")
    assert not (tmp_path / "out").exists()


def test_output_that_is_not_learns_own_is_kept(tmp_path):
    out = tmp_path / "mine"
    out.mkdir()
    (out / "notes.txt").write_text("keep me")
    with pytest.raises(OSError, match="mine"):
        tessel.learn(["a b c"], out)
    assert [p.name for p in out.iterdir()] == ["notes.txt"]
