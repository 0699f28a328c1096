"""Shared fixtures of the Python package's tests: the example grammars, a corpus generated from the
toy grammar, what the package learns from it and what the programs learn from it.

TESSEL_ROOT names the source tree and TESSEL_BUILD the build directory (whose programs the
package is compared with); both default to this checkout and its build/."""
import os
import subprocess
from pathlib import Path

import pytest

import tessel

ROOT = Path(os.environ.get("TESSEL_ROOT") or Path(__file__).resolve().parents[2])
BUILD = Path(os.environ.get("TESSEL_BUILD") or ROOT / "build")
EXAMPLES = ROOT / "examples"

PROGRAMS = {
    "tessel": BUILD / "hal" / "tessel",
    "tessel_cfg": BUILD / "cfg" / "tessel_cfg",
    "tessel_learn": BUILD / "learn" / "tessel_learn",
    "tessel_grammar": BUILD / "grammar" / "tessel_grammar",
}

# Few sentences learn patterns only with a shorter window and a lower significance.
PARAMS = {"window_length": 5, "min_significance": 0.99}
CLI_PARAMS = ["--window-length", "5", "--min-significance", "0.99"]


def run(program, *args, input=None, cwd=None):
    """Runs one of the programs; returns its standard output and fails the test on a bad status."""
    done = subprocess.run([str(PROGRAMS[program]), *map(str, args)], input=input, cwd=cwd,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, f"{program} {args}: status {done.returncode}\n{done.stderr}"
    return done.stdout


def write_corpus(sentences, path):
    """A corpus as tessel reads it, each sentence ended by '#'."""
    Path(path).write_text("".join(s + " #\n" for s in sentences))


@pytest.fixture(scope="session")
def toy():
    return tessel.Grammar.from_cfg(EXAMPLES / "toy_grammar.txt", EXAMPLES / "toy_lexicon.txt")


@pytest.fixture(scope="session")
def toy_dir(tmp_path_factory):
    """The toy grammar converted by tessel_cfg."""
    d = tmp_path_factory.mktemp("toy-target")
    run("tessel_cfg", "-g", EXAMPLES / "toy_grammar.txt", "-l", EXAMPLES / "toy_lexicon.txt", "-o", "toy", cwd=d)
    return d


@pytest.fixture(scope="session")
def corpus(toy):
    return toy.generate(500, seed=1)


@pytest.fixture(scope="session")
def learned_dir(corpus, tmp_path_factory):
    out = tmp_path_factory.mktemp("learned") / "out"
    tessel.learn(corpus, out, **PARAMS)
    return out


@pytest.fixture(scope="session")
def learned(learned_dir):
    return tessel.Grammar.load(learned_dir)


@pytest.fixture(scope="session")
def cli_learned_dir(corpus, tmp_path_factory):
    """The same corpus learned by the programs: tessel, then tessel_learn."""
    d = tmp_path_factory.mktemp("cli")
    write_corpus(corpus, d / "corpus.txt")
    run("tessel", "-f", "corpus.txt", "-o", "corpus", cwd=d)
    run("tessel_learn", "--index", d / "corpus.idx", "--graph", d / "corpus.grp", "--output", d / "out", *CLI_PARAMS)
    return d / "out"


@pytest.fixture(scope="session")
def ensemble_run(corpus, tmp_path_factory):
    """Three learners over the corpus, learned with a progress bar: (output, what went to stderr)."""
    import contextlib
    import io

    out = tmp_path_factory.mktemp("ensemble") / "out"
    err = io.StringIO()
    with contextlib.redirect_stderr(err):
        tessel.learn(corpus, out, learners=3, jobs=2, progress=True, **PARAMS)
    return out, err.getvalue()


@pytest.fixture(scope="session")
def ensemble(ensemble_run):
    return tessel.Grammar.load(ensemble_run[0])
