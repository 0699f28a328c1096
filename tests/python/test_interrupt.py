"""SIGINT while tessel.learn runs in another thread: learning stops after the current search path,
the output holds what was learned, the thread gets KeyboardInterrupt, and afterwards the
interpreter's own handler and a new learn behave as before."""
import glob
import os
import signal
import threading
import time

import pytest

import tessel
from conftest import PARAMS


@pytest.fixture
def sigint_seen():
    """SIGINT recorded by a Python handler instead of interrupting the test run."""
    seen = []
    previous = signal.signal(signal.SIGINT, lambda signum, frame: seen.append(signum))
    yield seen
    signal.signal(signal.SIGINT, previous)


def test_sigint_stops_learning_and_keeps_what_was_learned(toy, tmp_path, sigint_seen):
    corpus = toy.generate(8000, seed=2)
    out = tmp_path / "out"
    outcome = {}

    def learn():
        try:
            outcome["grammar"] = tessel.learn(corpus, out, **PARAMS)
        except BaseException as e:  # KeyboardInterrupt is expected
            outcome["error"] = e

    thread = threading.Thread(target=learn)
    thread.start()
    # learning has begun once the staging directory beside the output has its trail log
    deadline = time.monotonic() + 60
    while not glob.glob(str(tmp_path / ".out.tessel_learn-*" / "trails.log")):
        assert thread.is_alive() and time.monotonic() < deadline, "learning ended before it was interrupted"
        time.sleep(0.01)
    time.sleep(0.2)
    os.kill(os.getpid(), signal.SIGINT)
    thread.join(60)
    assert not thread.is_alive()

    assert isinstance(outcome.get("error"), KeyboardInterrupt), outcome
    assert str(out) in str(outcome["error"])
    assert sigint_seen == []  # the signal went to learning, not to the interpreter
    assert os.listdir(tmp_path) == ["out"]
    summary = tessel.Grammar.load(out).summary()
    assert summary["exit_reason"] == "interrupted"
    assert summary["epochs"][-1]["trails"] < len(corpus)

    # the interpreter's handler is back
    os.kill(os.getpid(), signal.SIGINT)
    deadline = time.monotonic() + 5
    while not sigint_seen and time.monotonic() < deadline:
        time.sleep(0.01)
    assert sigint_seen == [signal.SIGINT]

    # and the next learn runs to its end
    again = tessel.learn(corpus[:300], tmp_path / "again", **PARAMS)
    summary = again.summary()
    assert summary["exit_reason"] == "epochs"
    assert summary["epochs"][-1]["complete"] and summary["epochs"][-1]["trails"] == 300


def test_a_killed_learn_goes_on_with_resume(toy, tmp_path):
    """A learn killed outright (SIGKILL, in a process of its own) goes on from its checkpoint with
    resume=True and learns byte for byte what an uninterrupted learn does."""
    import subprocess
    import sys

    corpus = toy.generate(4000, seed=3)
    corpus_file = tmp_path / "corpus.txt"
    corpus_file.write_text("".join(s + " #\n" for s in corpus))
    whole = tmp_path / "whole"
    tessel.learn(str(corpus_file), whole, checkpoint_every=0, **PARAMS)

    out = tmp_path / "out"
    script = ("import sys, tessel; tessel.learn(sys.argv[1], sys.argv[2], checkpoint_every=25, "
              "window_length=5, min_significance=0.99)")
    child = subprocess.Popen([sys.executable, "-c", script, str(corpus_file), str(out)], env=os.environ,
                             stderr=subprocess.DEVNULL)
    # killed once a checkpoint stands inside the epoch: the third that replaces the one before it
    deadline = time.monotonic() + 60
    stamps = set()
    while len(stamps) < 3:
        assert child.poll() is None and time.monotonic() < deadline, "learning ended before it was killed"
        for found in glob.glob(str(tmp_path / ".out.tessel_learn-*" / "checkpoint.dat")):
            try:
                stamps.add(os.stat(found).st_mtime_ns)
            except FileNotFoundError:  # replaced while looked at
                pass
        time.sleep(0.002)
    child.kill()
    child.wait()
    assert not out.exists()

    with pytest.raises(ValueError, match="resume"):
        tessel.learn(str(corpus_file), out, resume=True, window_length=6, min_significance=0.99)
    tessel.learn(str(corpus_file), out, resume=True, **PARAMS)
    for name in ("patterns.dat", "graph.dat", "corpus.idx"):
        assert (out / name).read_bytes() == (whole / name).read_bytes(), name
    assert glob.glob(str(tmp_path / ".out.tessel_learn-*")) == []
