"""The Python side of bench/bench_python.sh: timed pieces of the package's work, one process per
call, and the table of the figures the script gathered.

    bench_python.py learn-pieces PROJECT OUTPUT   tessel.learn(PROJECT, OUTPUT), its pieces timed
    bench_python.py load PROJECT                  tessel.Grammar.load(PROJECT), its pieces timed
    bench_python.py report RUNS.tsv               the table of the figures in RUNS.tsv

learn-pieces prints CPU seconds (user + system of this process): the interpreter's start before
this file runs, the import of tessel, the engine's run (_tessel.learn_run) and the loading of the
learned project that tessel.learn returns (Grammar.load), and the whole call. load prints wall
seconds: Grammar.load, building the parser (the first accepts, of an empty sentence), a second
accepts of an empty sentence (what parsing nothing costs once the parser stands), and freeing the
grammar; then the CPU seconds of Grammar.load and the parser together. Run with /usr/bin/python3 and PYTHONPATH naming the build's python/ directory.
"""
import resource
import statistics
import sys
import time
from typing import Optional


def cpu() -> float:
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime + r.ru_stime


def learn_pieces(project: str, output: str) -> None:
    start = cpu()  # what the interpreter took to start, before this file ran
    import tessel
    from tessel import _tessel

    imported = cpu()
    pieces = {"learn_run": 0.0, "grammar_load": 0.0}
    run = _tessel.learn_run
    load = tessel.Grammar.load.__func__

    def timed_run(*args, **kwargs):
        t = cpu()
        try:
            return run(*args, **kwargs)
        finally:
            pieces["learn_run"] += cpu() - t

    def timed_load(cls, path):
        t = cpu()
        try:
            return load(cls, path)
        finally:
            pieces["grammar_load"] += cpu() - t

    _tessel.learn_run = timed_run
    tessel.Grammar.load = classmethod(timed_load)
    t = cpu()
    tessel.learn(project, output)
    whole = cpu() - t
    print(f"{start:.3f} {imported - start:.3f} {pieces['learn_run']:.3f} {pieces['grammar_load']:.3f} {whole:.3f}")


def load_pieces(project: str) -> None:
    import tessel

    c0, t0 = cpu(), time.perf_counter()
    g = tessel.Grammar.load(project)
    t1 = time.perf_counter()
    g.accepts([])
    c2, t2 = cpu(), time.perf_counter()
    g.accepts([])
    t3 = time.perf_counter()
    del g
    t4 = time.perf_counter()
    print(f"{t1 - t0:.4f} {t2 - t1:.4f} {t3 - t2:.4f} {t4 - t3:.4f} {c2 - c0:.4f}")


# --- the report -------------------------------------------------------------------------------

def read_runs(path: str) -> dict:
    """RUNS.tsv: lines 'KEY<TAB>ROUND<TAB>VALUE' (a KEY '#NAME' carries a note NAME = VALUE)."""
    runs: dict = {}
    notes: dict = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, rnd, value = line.rstrip("\n").split("\t")
            if key.startswith("#"):
                notes[key[1:]] = value
            else:
                runs.setdefault(key, {})[int(rnd)] = float(value)
    return {"runs": runs, "notes": notes}


def fig(values) -> str:
    """median (min-max)"""
    v = sorted(values)
    if not v:
        return "-"
    med = statistics.median(v)
    digits = 4 if med < 1 else 3 if med < 10 else 2
    if len(v) == 1:
        return f"{med:.{digits}f}"
    return f"{med:.{digits}f} ({v[0]:.{digits}f}-{v[-1]:.{digits}f})"


def paired(runs: dict, a: str, b: str) -> list:
    """a/b round by round, for the rounds that have both."""
    ra, rb = runs.get(a, {}), runs.get(b, {})
    return [ra[k] / rb[k] for k in sorted(ra) if k in rb and rb[k] > 0]


def ratio_line(label: str, runs: dict, a: str, b: str, target: Optional[float]) -> str:
    ratios = paired(runs, a, b)
    if not ratios:
        return f"{label:<58} -"
    med_a = statistics.median(runs[a].values())
    med_b = statistics.median(runs[b].values())
    of_medians = med_a / med_b
    per_round = statistics.median(ratios)
    spread = f"{min(ratios):.3f}-{max(ratios):.3f}"
    line = f"{label:<58} {of_medians:.3f}  (per round: median {per_round:.3f}, {spread})"
    if target is not None:
        line += f"  target <= {target:.2f}: " + ("met" if max(of_medians, per_round) <= target else "NOT met")
    return line


def report(path: str) -> None:
    data = read_runs(path)
    runs, notes = data["runs"], data["notes"]
    if "load.py.load" in runs and "load.py.parser" in runs:
        runs["load.py.load_parser"] = {k: v + runs["load.py.parser"][k] for k, v in runs["load.py.load"].items()
                                       if k in runs["load.py.parser"]}
        if "load.py.free" in runs:
            runs["load.py.same_work"] = {k: v + runs["load.py.free"][k] for k, v in runs["load.py.load_parser"].items()
                                         if k in runs["load.py.free"]}

    def row(label: str, key: str, unit: str = "s") -> None:
        if key in runs:
            print(f"  {label:<56} {fig(runs[key].values()):>24} {unit}")

    if "learn.cpp.cpu" in runs:
        print(f"Learning: {notes.get('learn_corpus', '?')}, tessel_learn defaults, "
              f"{len(runs['learn.cpp.cpu'])} alternating rounds; median (min-max)")
        print("  CPU seconds (user + system) of the whole process")
        row("tessel_learn --index c.idx --graph c.grp --quiet", "learn.cpp.cpu")
        row("python3 -c 'import tessel; tessel.learn(DIR, OUT)'", "learn.py.cpu")
        row("python3 -c 'pass' (interpreter start and exit)", "start.pass.cpu")
        row("python3 -c 'import tessel' (start, import, exit)", "start.import.cpu")
        print("  wall seconds of the whole process")
        row("tessel_learn", "learn.cpp.wall")
        row("tessel.learn", "learn.py.wall")
        row("python3 -c 'pass'", "start.pass.wall")
        row("python3 -c 'import tessel'", "start.import.wall")
        print("  the engine's own seconds (summary.json: the epoch, wall)")
        row("tessel_learn", "learn.cpp.epoch")
        row("tessel.learn", "learn.py.epoch")
        print("  tessel.learn in pieces (CPU seconds, bench_python.py learn-pieces)")
        row("interpreter start, before the script", "pieces.start")
        row("import tessel", "pieces.import")
        row("_tessel.learn_run (what tessel_learn does)", "pieces.learn_run")
        row("Grammar.load of the output (tessel.learn returns it)", "pieces.grammar_load")
        row("the whole tessel.learn call", "pieces.whole")
        row("the whole process", "pieces.process")
        print("  ratios, Python / C++ (ratio of the medians; per round: the paired ratios)")
        print("  " + ratio_line("CPU, whole process", runs, "learn.py.cpu", "learn.cpp.cpu", 1.05))
        print("  " + ratio_line("engine epoch seconds (wall)", runs, "learn.py.epoch", "learn.cpp.epoch", None))
        print()

    if "load.cpp.wall" in runs:
        print(f"Loading a learned project: {notes.get('load_project', '?')}, "
              f"{len(runs['load.cpp.wall'])} alternating rounds (after one warm-up each); median (min-max)")
        print("  wall seconds")
        row("tessel_grammar parse DIR < /dev/null (whole process)", "load.cpp.wall")
        row("  its CPU seconds (user + system)", "load.cpp.cpu")
        row("in Python: Grammar.load(DIR)", "load.py.load")
        row("in Python: first accepts([]) (builds the parser)", "load.py.parser")
        row("in Python: second accepts([]) (an empty parse alone)", "load.py.empty")
        row("in Python: Grammar.load + parser (the sum)", "load.py.load_parser")
        row("in Python: del (freeing the grammar and parser)", "load.py.free")
        row("in Python: load + parser + del (the program's work)", "load.py.same_work")
        row("in Python: Grammar.load + parser, CPU seconds", "load.py.load_parser_cpu")
        row("python3 bench_python.py load DIR (whole process)", "load.py.wall")
        row("  its CPU seconds (user + system)", "load.py.cpu")
        print("  ratios, Python / C++")
        print("  " + ratio_line("load + parser + del (in Python) / tessel_grammar", runs,
                                "load.py.same_work", "load.cpp.wall", 1.2))
        print("  " + ratio_line("Grammar.load + parser (in Python) / tessel_grammar", runs,
                                "load.py.load_parser", "load.cpp.wall", 1.2))
        print("  " + ratio_line("Grammar.load alone (in Python) / tessel_grammar", runs,
                                "load.py.load", "load.cpp.wall", 1.2))
        print("  " + ratio_line("whole Python process / tessel_grammar", runs, "load.py.wall", "load.cpp.wall", None))
        print("  " + ratio_line("CPU: Grammar.load + parser (in Python) / tessel_grammar", runs,
                                "load.py.load_parser_cpu", "load.cpp.cpu", None))
        print("  " + ratio_line("CPU: whole Python process / tessel_grammar", runs, "load.py.cpu", "load.cpp.cpu", None))
        print()

    if any(k.startswith("ins.") for k in runs):
        instructions(runs, notes)


def instructions(runs: dict, notes: dict) -> None:
    """The section of the instruction counts (one run each)."""
    n = {k[4:]: v[1] for k, v in runs.items() if k.startswith("ins.")}

    def line(label: str, value: float, base: Optional[float] = None, target: Optional[float] = None) -> None:
        text = f"  {label:<58} {value / 1e6:>12,.1f} M"
        if base:
            text += f"   {value / base:.4f}"
            if target is not None:
                text += f"  target <= {target:.2f}: " + ("met" if value / base <= target else "NOT met")
        print(text)

    print("Instructions executed (valgrind cachegrind, one run each): millions, and the ratio to the program")
    if "learn.cpp" in n and "learn.py" in n:
        cpp, py = n["learn.cpp"], n["learn.py"]
        print(f"  learning: {notes.get('learn_corpus', '?')}")
        line("tessel_learn --index c.idx --graph c.grp --quiet", cpp)
        line("python3 -c 'import tessel; tessel.learn(DIR, OUT)'", py, cpp, 1.05)
        if "start.import" in n and "start.load_output" in n:
            start, with_load = n["start.import"], n["start.load_output"]
            print("  tessel.learn's extra instructions, by piece (as shares of tessel_learn):")
            line("  interpreter start, import tessel, exit", start, cpp)
            line("  Grammar.load of the output (tessel.learn returns it)", with_load - start, cpp)
            line("  the engine run in the module, less tessel_learn's", py - with_load - cpp, cpp)
            line("  all of them", py - cpp, cpp)
    if "load.cpp" in n and "load.py" in n:
        cpp, py = n["load.cpp"], n["load.py"]
        print(f"  loading: {notes.get('load_project', '?')}")
        line("tessel_grammar parse DIR < /dev/null", cpp)
        line("python3 bench_python.py load DIR (whole process)", py, cpp)
        if "start.import" in n:
            line("  the same less the interpreter start, import and exit", py - n["start.import"], cpp, 1.2)


def main(argv) -> int:
    if len(argv) == 4 and argv[1] == "learn-pieces":
        learn_pieces(argv[2], argv[3])
    elif len(argv) == 3 and argv[1] == "load":
        load_pieces(argv[2])
    elif len(argv) == 3 and argv[1] == "report":
        report(argv[2])
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
