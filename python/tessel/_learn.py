"""Learning from a corpus: ``tessel`` and ``tessel_learn`` as one call."""
from __future__ import annotations

import os
import re
import tempfile
from typing import Iterable, Optional, Sequence, Union

from . import _tessel
from ._grammar import FormatError, Grammar

Corpus = Union[str, "os.PathLike[str]", Sequence[Union[str, Sequence[str]]]]

# tessel_learn's defaults, one per switch (the switch is the keyword with dashes).
_DEFAULTS = {
    "window_length": 6,
    "coverage": 0.8,
    "eta": 0.8,
    "min_significance": 0.999,
    "min_pattern_length": 1,
    "flow_threshold": 0,
    "max_scored_length": 10,
    "boundary_mode": 0,
    "skip_empty_words": 0,
    "source_trails_only": 0,
    "rewiring_mode": 1,
    "max_iterations_per_path": 0,
    "verbosity": 0,
    "mode": "generalise",
    "class_cosine": 0.9,
    "class_sides": "both",
    "expand_cosine": 0.95,
    "final_share": 0,
    "unit_cosine": 0.95,
    "unit_rounds": 4,
    "epochs": 1,
    "order": "corpus",
    "seed": 1,
    "no_rewire": False,
    "trails": None,
    "echo": False,
    "checkpoint_every": 2000,
    "resume": False,
    "learners": None,
    "jobs": None,
}


def _switches(params: dict) -> list:
    args = []
    for key, value in params.items():
        if value is None or value == _DEFAULTS[key] and type(value) is type(_DEFAULTS[key]):
            continue
        switch = "--" + key.replace("_", "-")
        if isinstance(value, bool):
            if value:
                args.append(switch)
            continue
        if isinstance(value, float):
            value = repr(value)
        args += [switch, str(value)]
    return args


def _pythonic(message: str) -> str:
    """tessel_learn's message in the words of keywords: --window-length becomes window_length."""
    return re.sub(r"--([a-z][a-z-]*)", lambda m: m.group(1).replace("-", "_"), message)


def _error(message: str) -> Exception:
    message = message.strip()
    if message.startswith("tessel_learn: error: "):
        message = message[len("tessel_learn: error: "):]
    if "No such file" in message or "no such" in message or "does not open" in message or "holds no" in message:
        return FileNotFoundError(message)
    if re.match(r"--[a-z-]+\b", message) and ("cannot create" not in message and "exists" not in message):
        return ValueError(_pythonic(message))
    if message.startswith("--output") or "output directory" in message:
        return OSError(message)
    return FormatError(message)


def _write_corpus(sentences: Iterable, path: str) -> None:
    with open(path, "w", encoding="utf-8") as f:
        for s in sentences:
            words = s.split() if isinstance(s, str) else [str(w) for w in s]
            if not words:
                continue
            if not words[-1].startswith("#"):
                words.append("#")
            f.write(" ".join(words) + "\n")


class _Bar:
    """A tqdm bar over the search paths of each epoch, or over the learners."""

    def __init__(self, learners: int):
        from tqdm.auto import tqdm

        self._tqdm = tqdm
        self._bar = None
        self._epoch = None
        self._learners = learners

    def __call__(self, epoch: int, done: int, total: int) -> None:
        if self._bar is None or epoch != self._epoch:
            if self._bar is not None:
                self._bar.close()
            self._epoch = epoch
            desc = "learners" if epoch == 0 else f"epoch {epoch}"
            self._bar = self._tqdm(total=total, desc=desc, unit=" learners" if epoch == 0 else " paths")
        self._bar.update(done - self._bar.n)

    def close(self) -> None:
        if self._bar is not None:
            self._bar.close()


def learn(corpus: Corpus, output: Union[str, "os.PathLike[str]"], *, progress: bool = False,
          window_length: int = 6, coverage: float = 0.8, eta: float = 0.8, min_significance: float = 0.999,
          min_pattern_length: float = 1, flow_threshold: float = 0, max_scored_length: int = 10,
          boundary_mode: int = 0, skip_empty_words: int = 0, source_trails_only: int = 0, rewiring_mode: int = 1,
          max_iterations_per_path: int = 0, verbosity: int = 0, mode: str = "generalise", class_cosine: float = 0.9,
          class_sides: str = "both", expand_cosine: float = 0.95, final_share: float = 0, unit_cosine: float = 0.95, unit_rounds: int = 4, epochs: int = 1,
          order: str = "corpus", seed: int = 1, no_rewire: bool = False, trails: Optional[str] = None,
          echo: bool = False, checkpoint_every: int = 2000, resume: bool = False, learners: Optional[int] = None,
          jobs: Optional[int] = None) -> Grammar:
    """Learns patterns and equivalence classes from a corpus and returns the learned grammar.

    corpus: a corpus file (tokens separated by blanks, a token beginning with "#" ends a sentence,
        as ``tessel`` reads it), a project directory (what ``tessel``, ``tessel_cfg`` or
        ``tessel_learn`` wrote), or a list of sentences, each a string or a list of tokens.
    output: the output directory; it holds exactly what ``tessel_learn --output`` writes, and is
        replaced only when the new one is complete.
    progress: show a tqdm bar (per epoch, or per learner with several learners).

    The other keywords are tessel_learn's switches with underscores, with its defaults:
    window_length (vertices per context window; 1000 = the whole trail), coverage, eta,
    min_significance, min_pattern_length, flow_threshold, max_scored_length, boundary_mode,
    skip_empty_words, source_trails_only, rewiring_mode, max_iterations_per_path, verbosity,
    mode ("generalise", the default: classes validated by where their members stand and the top level
    grouped into classes; or "literal": the engine as it stands), class_cosine
    (generalise only: the similarity of neighbour profiles at which class members cluster), class_sides (generalise only: "both", two
    words are as alike as the less alike of their sides, or "mean", the mean of the sides), expand_cosine (generalise only: the similarity at which a word
    of the graph joins a new class; 0: none), final_share (generalise only: the least share of the
    sentences it stands in that a pattern's last element must end; 0: none), unit_cosine
    (generalise only: the similarity at which the words and patterns of the trails group into classes
    after each epoch; 0: none), unit_rounds (generalise only: rounds of that grouping), epochs (0: until an epoch stores nothing), order ("corpus" or "shuffle"),
    seed, no_rewire, trails ("FIRST:LAST"), echo, checkpoint_every (save the learning state every N
    search paths and at the end of every epoch beside the output; 0: never), resume (go on from the
    last checkpoint of a run to the same output that was killed, with the same corpus and keywords;
    what it learns is byte for byte what an uninterrupted run learns), learners (N learners over
    shuffled orders, combined into one output), jobs (learner processes at once).

    The interpreter is released while the engine runs. Ctrl-C (SIGINT) stops after the current
    search path, writes the project learned so far to output, and raises KeyboardInterrupt.
    Raises ValueError for a bad parameter (naming it), FileNotFoundError for a missing input and
    tessel.FormatError for a damaged one.
    """
    params = dict(window_length=window_length, coverage=coverage, eta=eta, min_significance=min_significance,
                  min_pattern_length=min_pattern_length, flow_threshold=flow_threshold,
                  max_scored_length=max_scored_length, boundary_mode=boundary_mode, skip_empty_words=skip_empty_words,
                  source_trails_only=source_trails_only, rewiring_mode=rewiring_mode,
                  max_iterations_per_path=max_iterations_per_path, verbosity=verbosity, mode=mode,
                  class_cosine=class_cosine, class_sides=class_sides, expand_cosine=expand_cosine, final_share=final_share, unit_cosine=unit_cosine, unit_rounds=unit_rounds, epochs=epochs,
                  order=order, seed=seed, no_rewire=no_rewire, trails=trails, echo=echo,
                  checkpoint_every=checkpoint_every, resume=resume, learners=learners, jobs=jobs)
    output = os.fspath(output)
    with tempfile.TemporaryDirectory(prefix="tessel-learn-") as scratch:
        if isinstance(corpus, (str, os.PathLike)):
            path = os.fspath(corpus)
            if os.path.isdir(path):
                inputs = ["--project", path]
            elif os.path.isfile(path):
                name = re.sub(r"[^A-Za-z0-9_.-]", "_", os.path.splitext(os.path.basename(path))[0]) or "corpus"
                _tessel.corpus_project(path, scratch, name)
                inputs = ["--index", os.path.join(scratch, name + ".idx"), "--graph", os.path.join(scratch, name + ".grp")]
            else:
                raise FileNotFoundError(f"{path}: no such corpus file or project directory")
        elif isinstance(corpus, (list, tuple)):
            text = os.path.join(scratch, "corpus.txt")
            _write_corpus(corpus, text)
            _tessel.corpus_project(text, scratch, "corpus")
            inputs = ["--index", os.path.join(scratch, "corpus.idx"), "--graph", os.path.join(scratch, "corpus.grp")]
        else:
            raise TypeError(f"corpus is a path or a list of sentences, not {type(corpus).__name__}")

        bar = _Bar(learners or 0) if progress else None
        try:
            status, _out, err = _tessel.learn_run(inputs + ["--output", output] + _switches(params), bar)
        except ValueError as e:  # refused by the switch parser: name the keyword, not the switch
            raise ValueError(_pythonic(str(e))) from None
        finally:
            if bar is not None:
                bar.close()
    if status == 130:
        raise KeyboardInterrupt(f"learning interrupted; the project learned so far is in {output}")
    if status != 0:
        raise _error(err)
    return Grammar.load(output)
