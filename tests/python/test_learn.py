"""tessel.learn: the same output as tessel + tessel_learn, several learners, progress, and its
keywords against tessel_learn's switches."""
import inspect
import json
import os
import re

import pytest

import tessel
from conftest import PARAMS, run, write_corpus

SAME_BYTES = ["corpus.idx", "graph.dat", "patterns.dat", "patterns.txt"]


def _comparable(summary):
    """summary.json without what differs between two runs on one corpus: paths and seconds."""
    if isinstance(summary, dict):
        return {k: _comparable(v) for k, v in summary.items()
                if k not in ("seconds", "cpu_seconds", "output", "input")}
    if isinstance(summary, list):
        return [_comparable(v) for v in summary]
    return summary


@pytest.mark.parametrize("kind", ["strings", "tokens", "file"])
def test_learn_writes_what_tessel_learn_writes(kind, corpus, cli_learned_dir, tmp_path):
    if kind == "strings":
        source = corpus
    elif kind == "tokens":  # a marker given already is not doubled
        source = [s.split() + ["#"] for s in corpus]
    else:
        source = tmp_path / "corpus.txt"  # the index is named after the corpus file, as the CLI names it
        write_corpus(corpus, source)
    out = tmp_path / "out"
    grammar = tessel.learn(source, out, **PARAMS)

    assert sorted(os.listdir(out)) == sorted(os.listdir(cli_learned_dir))
    for name in SAME_BYTES:
        assert (out / name).read_bytes() == (cli_learned_dir / name).read_bytes(), name
    ours, theirs = (json.loads((d / "summary.json").read_text()) for d in (out, cli_learned_dir))
    assert _comparable(ours) == _comparable(theirs)
    assert ours["output"] == str(out)
    # nothing is left beside the output (the staging directory was renamed into place)
    assert sorted(os.listdir(tmp_path)) == sorted(["out"] + (["corpus.txt"] if kind == "file" else []))

    again = tessel.Grammar.load(out)
    assert [p.text for p in grammar.patterns] == [p.text for p in again.patterns]
    assert grammar.summary()["patterns"] == again.summary()["patterns"] > 0
    assert grammar.summary()["trails"] == len(corpus)


def test_learn_continues_a_learned_project(learned_dir, cli_learned_dir, tmp_path):
    """A project directory as the corpus: tessel_learn --project, here a second epoch."""
    ours = tessel.learn(learned_dir, tmp_path / "py", seed=3, order="shuffle", **PARAMS)
    run("tessel_learn", "--project", cli_learned_dir, "--output", tmp_path / "cli", "--seed", "3",
        "--order", "shuffle", "--window-length", "5", "--min-significance", "0.99")
    for name in SAME_BYTES:
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    assert ours.summary()["driver"]["order"] == "shuffle"


def test_several_learners(ensemble_run, ensemble, corpus, tmp_path):
    out, _ = ensemble_run
    assert ensemble.learners == 3
    summary = ensemble.summary()
    assert [l["directory"] for l in summary["learner_summaries"]] == ["learner-1", "learner-2", "learner-3"]
    assert {p.learner for p in ensemble.patterns} == {1, 2, 3}
    # learner k is the plain run in a shuffled order with seed k
    plain = tessel.learn(corpus, tmp_path / "plain", order="shuffle", seed=2, **PARAMS)
    for name in ("graph.dat", "patterns.dat"):
        assert (out / "learner-2" / name).read_bytes() == (tmp_path / "plain" / name).read_bytes()
    assert [p.text for p in ensemble.patterns if p.learner == 2] == [p.text for p in plain.patterns]


def test_progress_bars(ensemble_run, corpus, tmp_path, capfd):
    _, ensemble_err = ensemble_run
    assert re.search(r"learners: 100%.*3/3", ensemble_err), ensemble_err

    tessel.learn(corpus, tmp_path / "quiet", **PARAMS)
    assert capfd.readouterr() == ("", "")

    tessel.learn(corpus, tmp_path / "bar", epochs=2, progress=True, **PARAMS)
    err = capfd.readouterr().err
    n = len(corpus)
    assert re.search(rf"epoch 1: 100%.*{n}/{n}", err), err
    assert re.search(rf"epoch 2: 100%.*{n}/{n}", err), err


def _help_switches():
    """tessel_learn's switches from --help: name -> (takes a value, default text or None)."""
    switches = {}
    for line in run("tessel_learn", "--help").splitlines():
        m = re.match(r"\s+(?:-\w,)?--([a-z][a-z-]*)(.*)$", line)
        if not m:
            continue
        rest = m.group(2)
        default = re.search(r"(?<=\S)=(\S+)", rest)
        switches[m.group(1)] = (bool(re.match(r" [A-Z]+\b", rest)), default.group(1) if default else None)
    return switches


def test_learn_has_a_keyword_for_every_switch():
    not_keywords = {"help", "version", "project", "index", "graph", "patterns", "output", "quiet", "combine"}
    switches = {k: v for k, v in _help_switches().items() if k not in not_keywords}
    assert len(switches) >= 20 and "window-length" in switches  # --help was read
    params = inspect.signature(tessel.learn).parameters
    keywords = {k for k, p in params.items() if p.kind is inspect.Parameter.KEYWORD_ONLY} - {"progress"}
    assert keywords == {s.replace("-", "_") for s in switches}
    for switch, (takes_value, default) in switches.items():
        ours = params[switch.replace("-", "_")].default
        if not takes_value:
            assert ours is False, switch
        elif default is None:
            assert ours is None, switch
        else:
            assert type(ours)(default) == ours, f"--{switch}: tessel_learn's default {default}, learn's {ours!r}"
    doc = inspect.getdoc(tessel.learn)
    for switch in switches:
        assert switch.replace("-", "_") in doc, switch
